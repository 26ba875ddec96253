/*
 * Makes certificates and records socket callbacks for tests of TLS connections. MakeSelfSigned
 * builds a certificate in memory and returns it and its key as PEM text, which InstallCerts writes
 * below a program folder. AcceptingOwner pairs each accepted socket with a RecordingOwner that
 * gathers its events. Both owners guard their records with a mutex and return copies, so a test
 * thread can look while callbacks arrive; their hooks run outside that lock.
 */
#include "testing/tls_test_support.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "base_sock.h"

namespace Network::tls_testing {

namespace {

// `value` uses the syntax of OpenSSL's configuration files, e.g. "critical,CA:TRUE". The
// certificate is passed as issuer and subject alike, since it signs itself. X509_add_ext stores a
// copy, so the extension is freed here.
void AddExt(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) throw std::runtime_error("extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Copies the text, because `data` points into memory that goes away with the BIO.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(n));
}

}  // namespace

CertPair MakeSelfSigned(const CertSpec& spec) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("EVP_EC_gen failed");
  X509* cert = X509_new();
  // The field counts from 0, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  unsigned char serial[8];
  RAND_bytes(serial, sizeof(serial));
  // Clears the top bit (0xFF becomes 0x7F), so the encoded serial needs no extra zero byte to stay
  // positive.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof(serial), nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
  BN_free(bn);
  // Both offsets count in seconds from now: the defaults run from an hour ago to a day ahead. Two
  // negative offsets, the earlier one first, give an expired certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert), spec.notBeforeSeconds);
  X509_gmtime_adj(X509_getm_notAfter(cert), spec.notAfterSeconds);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(spec.commonName.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  // CA:TRUE and keyCertSign let this certificate act as its own issuer, so it can also be
  // installed as ca.pem.
  AddExt(cert, NID_basic_constraints, "critical,CA:TRUE");
  AddExt(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
  std::string san;
  for (const auto& d : spec.dnsNames) san += (san.empty() ? "" : ",") + std::string("DNS:") + d;
  for (const auto& ip : spec.ipAddresses) san += (san.empty() ? "" : ",") + std::string("IP:") + ip;
  if (!san.empty()) AddExt(cert, NID_subject_alt_name, san);
  // Signing comes last, because the signature covers the key, names, dates and extensions set
  // above.
  if (X509_sign(cert, key, EVP_sha256()) == 0) throw std::runtime_error("X509_sign failed");

  CertPair out;
  BIO* b = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(b, cert);
  out.certPem = BioText(b);
  BIO_free(b);
  b = BIO_new(BIO_s_mem());
  // No cipher is given, so the key is written unencrypted and loads without a passphrase.
  PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
  out.keyPem = BioText(b);
  BIO_free(b);
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  // A failed open is caught here too, as the stream then stays in its failed state.
  if (!f) throw std::runtime_error("write failed: " + path);
}

void InstallCerts(const std::string& programFolder, const std::string& certPem, const std::string& keyPem,
                  const std::string& caPem) {
  const std::string dir = programFolder + "/certs/json";
  std::filesystem::create_directories(dir);
  // An empty text skips the write but does not remove a file that an earlier call put there.
  if (!certPem.empty()) WriteTextFile(dir + "/server.pem", certPem);
  if (!keyPem.empty()) {
    WriteTextFile(dir + "/server.key", keyPem);
    std::filesystem::permissions(dir + "/server.key",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  if (!caPem.empty()) WriteTextFile(dir + "/ca.pem", caPem);
}

void RecordingOwner::OnConnect(ITcpSock* socket) {
  {
    std::lock_guard lock(mutex_);
    ++connects_;
  }
  // Called after the lock is released, so the hook can use Connects() and the other getters
  // without locking mutex_ twice. The count already includes this connection.
  if (onConnect) onConnect(socket);
}

void RecordingOwner::OnDataReceived(ITcpSock*, std::shared_ptr<Packet> packet) {
  std::lock_guard lock(mutex_);
  // Packets are joined in order of arrival, so their boundaries are lost.
  data_.append(packet->Vector().begin(), packet->Vector().end());
}

void RecordingOwner::OnError(ITcpSock*, const ErrInfo& err) {
  std::lock_guard lock(mutex_);
  errors_.push_back(err.GetText());
}

void RecordingOwner::OnClose(ITcpSock*, const ErrInfo& err) {
  std::lock_guard lock(mutex_);
  closes_.push_back(err.GetText());
}

int RecordingOwner::Connects() const {
  std::lock_guard lock(mutex_);
  return connects_;
}

std::string RecordingOwner::Data() const {
  std::lock_guard lock(mutex_);
  return data_;
}

size_t RecordingOwner::DataSize() const {
  std::lock_guard lock(mutex_);
  return data_.size();
}

std::vector<std::wstring> RecordingOwner::Errors() const {
  std::lock_guard lock(mutex_);
  return errors_;
}

std::vector<std::wstring> RecordingOwner::Closes() const {
  std::lock_guard lock(mutex_);
  return closes_;
}

std::shared_ptr<ITcpSockManager> AcceptingOwner::OnAccept(ITcpListenSock*, std::shared_ptr<ITcpSock> socket) {
  // Runs before the socket is recorded: inside the hook AcceptCount() does not yet count it.
  if (onAccept) onAccept(socket.get());
  std::lock_guard lock(mutex_);
  sockets_.push_back(socket);
  // Both lists grow together, so an index means the same connection in Socket and Owner. A refused
  // connection is recorded too and counts in AcceptCount, though its RecordingOwner is not handed
  // out.
  owners_.push_back(std::make_shared<RecordingOwner>());
  if (refuse) return nullptr;
  return owners_.back();
}

void AcceptingOwner::OnError(ITcpListenSock*, const ErrInfo&) {}

size_t AcceptingOwner::AcceptCount() const {
  std::lock_guard lock(mutex_);
  return sockets_.size();
}

std::shared_ptr<ITcpSock> AcceptingOwner::Socket(size_t i) const {
  std::lock_guard lock(mutex_);
  // Null for an index not accepted yet, so a test can ask repeatedly until the connection is
  // there.
  return i < sockets_.size() ? sockets_[i] : nullptr;
}

std::shared_ptr<RecordingOwner> AcceptingOwner::Owner(size_t i) const {
  std::lock_guard lock(mutex_);
  return i < owners_.size() ? owners_[i] : nullptr;
}

SockAddr Loopback(int port) { return SockAddr(L"127.0.0.1", port); }

// Asks the socket itself, so it also finds the port the system chose. A null listener, one that is
// not a BaseSock or a failed query gives 0.
int BoundPort(const std::shared_ptr<ITcpListenSock>& listener) {
  auto* base = dynamic_cast<BaseSock*>(listener.get());
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  if (!base || ::getsockname(base->GetSocket(), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

}  // namespace Network::tls_testing
