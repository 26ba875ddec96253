/*
 * Adds TLS to a TCP socket by placing an OpenSSL session between the owner and the connection.
 * Outgoing plaintext waits in a ring until the service thread encrypts it into the send queue;
 * incoming bytes go into the session, and what it decrypts goes on to TcpSock for delivery. The
 * handshake must finish first: a client starts it after the TCP connect, a server when bytes
 * arrive, and a timer limits both. The session is used under the socket's lock in the data path,
 * while the ring has a lock of its own so that senders don't wait for encryption. Failures that
 * end the stream are reported before Close, which forgets the owner.
 */
#include "tcp_secure_sock.h"

#include <openssl/ssl.h>

#include <algorithm>

#include "base/named_mutex.h"
#include "base/process_log.h"
#include "base/string_format.h"
#include "base/string_utils.h"
#include "base/thread.h"
#include "openssl_session_impl.h"

namespace Network {

namespace {

// Shared by the whole process. Each socket copies it when constructed, so a change affects sockets
// created later and not those already handshaking.
std::atomic<uint32_t> g_handshakeTimeoutMs{TcpSecureSock::kDefaultHandshakeTimeoutMs};

// Size of the buffer for one read of encrypted output, and so the largest packet FlushOutput
// queues.
constexpr size_t kFlushPiece = 8192;

}  // namespace

// Gives the session the socket's name, handle and reporting functions without exposing them
// publicly. It holds a plain reference and is owned by that same socket.
class TcpSecureSock::SessionHost : public ISslSessionHost {
 public:
  explicit SessionHost(TcpSecureSock& socket) : socket_(socket) {}
  std::wstring GetSessionLogName() const override { return socket_.name_; }
  int GetSessionHandle() const override { return socket_.GetSocket(); }
  uint32_t GetSessionIdentity() const override { return socket_.GetIdentity(); }
  void ReportSessionClose(const ErrInfo& err) override { socket_.ReportClose(err); }
  void ReportSessionError(const ErrInfo& err) override { socket_.ReportError(err); }

 private:
  TcpSecureSock& socket_;
};

void TcpSecureSock::SetHandshakeTimeoutMs(uint32_t milliseconds) { g_handshakeTimeoutMs = milliseconds; }

uint32_t TcpSecureSock::GetHandshakeTimeoutMs() { return g_handshakeTimeoutMs.load(); }

void SetTlsHandshakeTimeout(std::chrono::milliseconds timeout) {
  TcpSecureSock::SetHandshakeTimeoutMs(static_cast<uint32_t>(timeout.count()));
}

std::chrono::milliseconds GetTlsHandshakeTimeout() {
  return std::chrono::milliseconds(TcpSecureSock::GetHandshakeTimeoutMs());
}

TcpSecureSock::TcpSecureSock(INetManagerImpl& manager)
    : TcpSock(manager),
      sessionHost_(std::make_unique<SessionHost>(*this)),
      handshakeTimeoutMs_(GetHandshakeTimeoutMs()) {
  // The session receives a raw pointer to the host, which therefore has to exist first.
  session_ = std::make_unique<OpenSSLSessionImpl>(sessionHost_.get(), log_, logging_);
  session_->SetMode(OpenSSLSessionImpl::kClient);
}

TcpSecureSock::TcpSecureSock(INetManagerImpl& manager, int acceptedHandle, const TcpSockParams& params)
    : TcpSock(manager, acceptedHandle, params),
      sessionHost_(std::make_unique<SessionHost>(*this)),
      handshakeTimeoutMs_(GetHandshakeTimeoutMs()) {
  session_ = std::make_unique<OpenSSLSessionImpl>(sessionHost_.get(), log_, logging_);
  session_->SetMode(OpenSSLSessionImpl::kServer);
}

TcpSecureSock::~TcpSecureSock() {
  LogAt(2, StringFormat(L"%ls: TCP secure socket destroyed (%08X)", name_.c_str(), GetIdentity()));
}

int TcpSecureSock::GetHandshakeState() const { return session_->GetState(); }

std::shared_ptr<TcpSecureSock> TcpSecureSock::CreateOutgoing(INetManagerImpl& manager) {
  auto s = std::make_shared<TcpSecureSock>(manager);
  s->self_ = s;
  return s;
}

std::shared_ptr<TcpSecureSock> TcpSecureSock::CreateIncoming(INetManagerImpl& manager, int acceptedHandle,
                                                             const TcpSockParams& params) {
  auto s = std::make_shared<TcpSecureSock>(manager, acceptedHandle, params);
  s->self_ = s;
  return s;
}

void TcpSecureSock::SetPeerHostName(const std::wstring& host) {
  NamedLockGuard lock(GetMutex(), L"");
  peerHostName_ = host;
}

// For a server this must be set before the handshake completes; without it OnHandshakeCompleted
// closes the connection.
void TcpSecureSock::SetCompletionCallback(std::function<bool()> callback) {
  NamedLockGuard lock(GetMutex(), L"");
  completion_ = std::move(callback);
}

// TCP may be connected while TLS is still negotiating; callers see Connecting until data can be
// sent.
int TcpSecureSock::GetState() const {
  int state = TcpSock::GetState();
  if (state == Connected && session_->GetState() == OpenSSLSessionImpl::kHandshaking) return Connecting;
  return state;
}

// Adds the plaintext packets still in the ring to those already queued for sending. The two are
// read one after the other, so the sum may be slightly out of date.
size_t TcpSecureSock::GetPendingOutputCount() const {
  size_t queued = TcpSock::GetPendingOutputCount();
  os::MutexLock lock(ringMutex_);
  return queued + ring_.size();
}

bool TcpSecureSock::HasPendingPlaintext() const {
  os::MutexLock lock(ringMutex_);
  return !ring_.empty();
}

bool TcpSecureSock::HasPendingOutput() const {
  // Plaintext also counts when the session is gone, so that its loss is reported (and the
  // connection closed) instead of the ring waiting forever.
  return TcpSock::HasPendingOutput() || HasPendingPlaintext();
}

// OnHandshakeCompleted clears the timer, so expiry means that the handshake didn't finish in time.
// The logged seconds are rounded up: 1500 ms gives (1500 + 999) / 1000 = 2.
void TcpSecureSock::OnTlsTimeout() {
  LogAt(2, StringFormat(L"%ls: TCP secure socket %d (%08X): Close() invoked after handshake timeout (%u sec) "
                        L"has expired; state = Disconnected",
                        name_.c_str(), GetSocket(), GetIdentity(), (handshakeTimeoutMs_ + 999) / 1000));
  Close();
}

void TcpSecureSock::Close() {
  LogAt(2, StringFormat(L"%ls: TCP secure socket %d (%08X): Close() invoked; state = Disconnected",
                        name_.c_str(), GetSocket(), GetIdentity()));
  StopNotifications();
  NamedLockGuard lock(GetMutex(), L"CloseTCPSecure");
  state_.store(Disconnected);  // before the ring is emptied: a waiting Send sees it (see QueuePlaintext)
  {
    os::MutexLock r(ringMutex_);
    while (!ring_.empty()) ring_.Pop();
  }
  // Drops what was not yet sent, so anything the peer still has to receive, such as an alert, must
  // leave through SendQueuedNow before Close.
  sendQueue_.clear();
  decrypted_.clear();
  params_.Manager.reset();
  // Functions that go on after a step that may close the socket have to check IsOpen or HasSession
  // again.
  session_->Reset();
  CloseSocket();
}

void TcpSecureSock::Reset() { session_->Reset(); }

// Works once per session: a state other than idle is refused. A client sends its first message
// right away, and a pending handshake counts as success; a server just arms the timer and waits
// for input.
bool TcpSecureSock::HandshakeStart(const std::wstring& peerText) {
  NamedLockGuard lock(GetMutex(), L"");
  if (session_->GetState() != OpenSSLSessionImpl::kIdle) return false;
  session_->SetState(OpenSSLSessionImpl::kHandshaking);
  if (session_->GetMode() == OpenSSLSessionImpl::kClient) {
    // The name the session is given for the server; the numeric address stands in when no host
    // name was set.
    const std::wstring& name = peerHostName_.empty() ? params_.RemoteAddr.AddrToString() : peerHostName_;
    session_->SetPeerName(cmn::WideToUtf8(name));
  }
  ErrInfo err = session_->CreateSSL();
  if (!err.IsOk()) {
    LogAt(0, StringFormat(L"%ls: TCP secure socket %d (%08X): OpenSSL session can't be created; Error [%ls]; "
                          L"sstate = Disconnected",
                          name_.c_str(), GetSocket(), GetIdentity(), err.ToString().c_str()));
    // Already logged above, so the error must not be written again when it is dropped.
    err.SetChecked();
    Close();
    return false;
  }
  // Set before the first step, because a step that completes the handshake clears the timer.
  // Arming it afterwards could close a working connection.
  manager_.SetTlsTimeout(this, handshakeTimeoutMs_);
  if (session_->GetMode() == OpenSSLSessionImpl::kClient) return DoHandshake() != kFailed;
  return true;
}

ErrInfo TcpSecureSock::OnTcpConnectCompleted() {
  ErrInfo result = ERR_INFO_HERE("Network::TcpSecureSock::OnTcpConnectCompleted");
  const std::wstring host = params_.RemoteAddr.ToString();
  if (HandshakeStart(host)) return result;
  Close();
  session_->LogSslErrors("HandshakeStart");
  return result.SetErrorText(
      StringFormat(L"%ls: TCPSecure socket %d (%08X) start SSL/TLS handshaking has failed : host = \"%ls\"",
                   name_.c_str(), GetSocket(), GetIdentity(), host.c_str()));
}

bool TcpSecureSock::StartIncoming() { return HandshakeStart(params_.RemoteAddr.ToString()); }

// Advances the handshake by one step. kPending means that more bytes from the peer are needed,
// kDone that this step left nothing to do. After kFailed the socket may already be closed, so
// callers must not assume a live session.
int TcpSecureSock::DoHandshake() {
  int sslError = SSL_ERROR_NONE;
  session_->HandshakeCall(&sslError);
  // Whatever the step produced (hello, finished, tickets) goes out now; a finished TLS 1.3 client
  // has just written its last flight.
  if (session_->PendingOutput() > 0) {
    ErrInfo flushed = FlushOutput();
    // A failed flush is left to the result of the step itself and gets no log line.
    flushed.SetChecked();
  }
  switch (sslError) {
    case SSL_ERROR_NONE:
      // The state check makes completion run once; later calls on a finished session go straight
      // to kDone.
      if (session_->IsInitFinished() && session_->GetState() == OpenSSLSessionImpl::kHandshaking)
        return OnHandshakeCompleted() ? kDone : kFailed;
      return kDone;
    case SSL_ERROR_SSL:
    case SSL_ERROR_SYSCALL:
    case SSL_ERROR_ZERO_RETURN: {
      // The handshake has already ended one way or the other, so the failure isn't reported a
      // second time.
      if (session_->GetState() != OpenSSLSessionImpl::kHandshaking) return kFailed;
      // A refused certificate or a protocol failure: the handshake can never finish.
      const bool fatal = sslError == SSL_ERROR_SSL;
      // The alert that tells the peer why is already queued; it leaves before anyone can close.
      if (fatal) SendQueuedNow();
      // The owner hears why with the close and words it once per refused server, however often
      // it retries; the socket's own line is for the logging switch only.
      if (fatal) {
        std::wstring reason = session_->GetVerifyFailure();
        if (!reason.empty()) {
          LogF(0, L"%ls: TCP secure socket %d (%08X): server certificate refused: %ls; peer = \"%ls\"",
               name_.c_str(), GetSocket(), GetIdentity(), reason.c_str(),
               cmn::Utf8ToWide(session_->GetPeerName()).c_str());
        } else {
          LogF(0, L"%ls: TCP secure socket %d (%08X): TLS handshake failed", name_.c_str(), GetSocket(),
               GetIdentity());
        }
      }
      session_->Error(L"handshake failed", -1, true);  // reads the library's queued error
      // Only a protocol failure closes the socket here; for the other two errors the caller
      // decides what follows kFailed.
      if (fatal) {
        session_->LogSslErrors("DoHandshake");
        Close();
      }
      return kFailed;
    }
    case SSL_ERROR_WANT_READ:
      // An output buffer read until empty carries the should-retry flag. Without it, waiting for
      // more input would not help.
      return session_->OutputShouldRetry() ? kPending : kFailed;
    default:
      return kPending;
  }
}

// Ends the handshake on both sides, but the owner is told differently. A client's owner gets the
// connect notification, while a server has no final owner yet and lets the callback ask for one.
// Returns false when the socket was closed instead.
bool TcpSecureSock::OnHandshakeCompleted() {
  session_->SetState(OpenSSLSessionImpl::kEstablished);
  // Otherwise OnTlsTimeout would later close an established connection.
  manager_.ClearSocketTlsTimeout(this);
  if (session_->GetMode() == OpenSSLSessionImpl::kServer) {
    if (!completion_) {
      LogAt(0,
            StringFormat(L"%ls: Incoming TCP connection socket %d (%08X) - TLS handshake completed but Json "
                         L"manager callback is missing",
                         name_.c_str(), GetSocket(), GetIdentity()));
      Close();
      return false;
    }
    // The listening socket's owner is asked once this socket's lock is released; data that came
    // with the handshake is delivered after it, to the owner it chose.
    std::function<bool()> callback = std::move(completion_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly to make the
    // callback a one-time one.
    completion_ = nullptr;
    QueueNotification([this, callback = std::move(callback)] {
      // False means that the listener or its owner is gone, or that the owner refused the
      // connection.
      if (callback()) {
        LogAt(2, StringFormat(L"%ls: Incoming TCP connection socket %d (%08X) added OK", name_.c_str(),
                              GetSocket(), GetIdentity()));
        return;
      }
      Close();
    });
    return true;
  }
  QueueConnectNotification();
  return true;
}

// Moves the encrypted bytes the session has produced into the send queue, in packets of at most
// 8192 bytes: 20000 waiting bytes need at least three. On a closed socket the bytes are still
// read, but discarded, and an error is returned. Sending itself is left to the service thread,
// which is asked once after the loop.
ErrInfo TcpSecureSock::FlushOutput() {
  ErrInfo result = ERR_INFO_HERE("Network::TcpSecureSock::FlushOutput");
  bool queued = false;
  bool closed = false;
  for (;;) {
    auto packet = std::make_shared<Packet>(kFlushPiece);
    packet->Resize(kFlushPiece);
    // Read until the buffer reports empty, which leaves its should-retry flag set.
    int n = session_->ReadOutput(packet->Data(), packet->Size());
    if (n <= 0) break;
    if (!BaseSock::IsOpen()) {
      closed = true;
      continue;
    }
    // Cuts the packet down to the bytes read; the rest of the buffer must not go out.
    packet->Resize(static_cast<size_t>(n));
    sendQueue_.PushBack(std::move(packet));
    queued = true;
  }
  if (queued) manager_.RequestService(this);
  if (closed) result.SetErrorText(L"TCP send failure : Socket is not open");
  return result;
}

// Returns whether the session still works and how many plaintext bytes it took. {true, 0} means
// that nothing was accepted yet, for instance because the handshake isn't finished;
// PreprocessOutboundData treats that as a failure too.
std::pair<bool, size_t> TcpSecureSock::EncryptAndFlush(const uint8_t* data, size_t length) {
  if (!session_->HasSession()) return {false, 0};
  if (!session_->IsInitFinished()) {
    if (DoHandshake() == kFailed) return {false, 0};
    if (!session_->IsInitFinished()) return {true, 0};
  }
  int n = session_->WritePlaintext(data, length);
  // OpenSSL derives the error from the result of the last call and the thread's error queue, so it
  // is asked before anything else touches the session.
  int e = session_->GetSslError(n);
  if (e == SSL_ERROR_SYSCALL || e == SSL_ERROR_ZERO_RETURN || e == SSL_ERROR_SSL) return {false, 0};
  ErrInfo flushed = FlushOutput();
  if (!flushed.IsOk()) {
    flushed.SetChecked();
    return {false, 0};
  }
  if (!session_->OutputShouldRetry()) return {false, 0};
  return {true, n > 0 ? static_cast<size_t>(n) : 0};
}

// Empties the ring in order. The socket's lock is held throughout, so the encrypted records can't
// be mixed with those of another call, while the ring's lock is held for each Pop alone and
// senders can refill it meanwhile.
ErrInfo TcpSecureSock::PreprocessOutboundData() {
  ErrInfo result = ERR_INFO_HERE("Network::TcpSecureSock::PreprocessOutboundData");
  NamedLockGuard lock(GetMutex(), L"PreprocessOutboundData");
  for (;;) {
    std::shared_ptr<Packet> packet;
    {
      os::MutexLock r(ringMutex_);
      packet = ring_.Pop();
    }
    if (!packet) return result;
    size_t offset = 0;
    // A write may take part of the data. If 8192 of 10000 bytes are taken, the next round offers
    // the remaining 1808.
    while (offset < packet->Size()) {
      auto [ok, taken] = EncryptAndFlush(packet->Data() + offset, packet->Size() - offset);
      if (!ok || taken == 0) {
        // The stream has lost part of a packet; nothing after it may go out behind the gap.
        result.SetErrorText(ok ? L"SSL_write couldn't accept data" : L"SSL failed to encrypt and write");
        // The owner gets an error object of its own, marked as checked; result goes back to the
        // caller, who decides what to do with it.
        ErrInfo report = ERR_INFO_HERE("Network::TcpSecureSock::PreprocessOutboundData");
        report.SetErrorText(result.GetText()).SetChecked();
        ReportError(report);
        Close();
        return result;
      }
      offset += taken;
    }
  }
}

ErrInfo TcpSecureSock::ProcessInboundData(std::shared_ptr<Packet> packet) {
  if (!packet) return ProcessInboundData(nullptr, 0);
  return ProcessInboundData(packet->Data(), packet->Size());
}

// Feeds received bytes to the session and collects plaintext until the input is used up. One block
// of bytes may finish the handshake and carry application data as well, so the loop goes on to
// reading as soon as the handshake is done. Plaintext gathered before a fatal read error is still
// delivered, unless the socket was closed or the session dropped.
ErrInfo TcpSecureSock::ProcessInboundData(const uint8_t* data, size_t length) {
  ErrInfo result = ERR_INFO_HERE("Network::TcpSecureSock::ProcessInboundData");
  if (!data || length == 0) return result.SetErrorText(L"Trying to process empty packet");
  NamedLockGuard lock(GetMutex(), L"");
  size_t offset = 0;
  while (offset < length) {
    // The session may take less than it is offered; the outer loop comes back with the rest.
    int written = session_->WriteInput(data + offset, length - offset);
    if (written < 1) return result.SetErrorText(L"Unrecoverable bio write failure");
    offset += static_cast<size_t>(written);
    if (!session_->IsInitFinished()) {
      if (DoHandshake() == kFailed) {
        result.SetErrorText(L"SSL/TLS handshake failed");
        // A failure that closed the socket or failed the session has told the owner why with the
        // close: no line of its own when dropped.
        if (!BaseSock::IsOpen() || session_->GetState() == OpenSSLSessionImpl::kFailed) result.SetChecked();
        return result;
      }
      // Everything taken so far belonged to the handshake, so there is no plaintext to read yet.
      if (!session_->IsInitFinished()) continue;
    }
    int last;
    // Reads until the session has no more complete records. The final result stays in last,
    // because the reason for stopping is derived from it below.
    for (;;) {
      auto plain = Packet::Create(params_.RecvPacketSize ? params_.RecvPacketSize : 8192);
      plain->Resize(plain->Capacity());
      last = session_->ReadPlaintext(plain->Data(), plain->Size());
      if (last <= 0) break;
      plain->Resize(static_cast<size_t>(last));
      decrypted_.push_back(std::shared_ptr<Packet>(std::move(plain)));
    }
    // Without an open socket or a session there is nobody to deliver to and no error state to ask.
    if (!BaseSock::IsOpen() || !session_->HasSession()) {
      decrypted_.clear();
      return result;
    }
    int e = session_->GetSslError(last);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
      // Reading can produce records to send, such as the answer to a TLS 1.3 key update request.
      if (session_->PendingOutput() > 0) {
        ErrInfo flushed = FlushOutput();
        if (!flushed.IsOk()) {
          decrypted_.clear();
          return flushed;
        }
      }
    } else if (e == SSL_ERROR_SSL && session_->GetState() == OpenSSLSessionImpl::kEstablished) {
      return RefuseRecord();
    } else if (e == SSL_ERROR_SYSCALL || e == SSL_ERROR_ZERO_RETURN || e == SSL_ERROR_SSL) {
      result.SetErrorText(L"ProcessReceivedBytes failed with SSL");
      break;  // what was decrypted before still reaches the owner
    }
  }
  std::vector<std::shared_ptr<Packet>> ready;
  // Delivery works on a local list, so a Close on the way, which clears decrypted_, can't disturb
  // the loop.
  ready.swap(decrypted_);
  for (auto& plain : ready) {
    ErrInfo delivered = TcpSock::ProcessInboundData(std::move(plain));
    (void)delivered;  // a failure is written to the log when dropped
  }
  return result;
}

// Closes an established connection after a bad record. The order matters: the alert is sent and
// the plaintext from earlier records delivered, then the close is reported, and Close comes last
// because it empties the queues and forgets the owner.
ErrInfo TcpSecureSock::RefuseRecord() {
  // A record that fails to decrypt or authenticate ends the stream: nothing after it can be
  // trusted. The peer gets the alert the library queued, the owner the close.
  const std::wstring reason = session_->GetLastErrorReason();
  LogAnyway(0, StringFormat(L"%ls: TCP secure socket %d (%08X): received TLS record refused (%ls); "
                            L"connection closed",
                            name_.c_str(), GetSocket(), GetIdentity(), reason.c_str()));
  // Moves the alert from the session to the send queue, from where SendQueuedNow writes it out.
  ErrInfo flushed = FlushOutput();
  flushed.SetChecked();
  SendQueuedNow();
  std::vector<std::shared_ptr<Packet>> ready;
  ready.swap(decrypted_);
  for (auto& plain : ready) {
    // Delivering a packet may close the socket; the remaining ones are then dropped.
    if (!BaseSock::IsOpen()) break;
    ErrInfo delivered = TcpSock::ProcessInboundData(std::move(plain));
    (void)delivered;
  }
  ErrInfo closing = ERR_INFO_HERE("Network::TcpSecureSock::ProcessInboundData");
  closing.SetErrorText(L"TLS record refused: " + reason).SetChecked();
  if (BaseSock::IsOpen()) ReportClose(closing);
  Close();
  // Already marked as checked, so the caller can drop it without a second log line.
  return closing;
}

// logText has to take the name, the handle and the identity, in that order. The handle is printed
// as -1 once the socket is closed.
ErrInfo TcpSecureSock::SendRefused(const wchar_t* logText, const wchar_t* errorText) const {
  ErrInfo result = ERR_INFO_HERE("Network::TcpSecureSock::Send");
  LogAnyway(0, StringFormat(logText, name_.c_str(), BaseSock::IsOpen() ? GetSocket() : -1, GetIdentity()));
  result.SetErrorText(errorText).SetChecked();
  return result;
}

// Queues a batch as a whole or not at all. While the ring lacks room the calling thread waits,
// with no time limit, until PreprocessOutboundData has made space or the socket is closed.
ErrInfo TcpSecureSock::QueuePlaintext(const std::shared_ptr<Packet>* packets, size_t count) {
  ErrInfo result = ERR_INFO_HERE("Network::TcpSecureSock::Send");
  if (!BaseSock::IsOpen())
    return SendRefused(L"%ls: TCP secure socket: %d (%08X) : send failure; socket is not open",
                       L"TCP send failure : Socket is not open");
  if (state_.load() != Connected || session_->GetState() == OpenSSLSessionImpl::kHandshaking)
    return SendRefused(
        L"%ls: TCP secure socket: %d (%08X) : send failure; socket is not connected yet",
        L"TCP send failure : Socket is not connected or SSL/TLS handshake is not completed yet");
  // A batch larger than the ring could never fit and would wait forever.
  if (count > kPlaintextRingSize)
    return result.SetErrorText(L"TCP send failure : too many packets for one batch").SetChecked();
  if (count == 0) return result;
  for (;;) {
    {
      os::MutexLock r(ringMutex_);
      // Close marks the state before it empties the ring, so nothing is queued after a close.
      if (state_.load() != Connected || !BaseSock::IsOpen()) break;
      // With 3 free slots a batch of 4 waits and none of it is queued, so packets of other senders
      // can't get in between.
      if (ring_.capacity() - ring_.size() >= count) {
        for (size_t i = 0; i < count; ++i) ring_.Push(packets[i]);
        manager_.RequestService(this);
        return result;
      }
    }
    // The ring's lock is already released here, so that the service thread can take packets out.
    cmn::SleepMicroseconds(10);
  }
  return SendRefused(L"%ls: TCP secure socket: %d (%08X) : send failure; socket is not open",
                     L"TCP send failure : Socket is not open");
}

ErrInfo TcpSecureSock::Send(std::shared_ptr<Packet> packet) { return QueuePlaintext(&packet, 1); }

ErrInfo TcpSecureSock::Send(const std::shared_ptr<Packet>* packets, size_t count) {
  return QueuePlaintext(packets, count);
}

// Copies the data into packets, so the caller may reuse its buffer on return. With SendPacketSize
// 0 the chunk is 8192, and 20000 bytes become packets of 8192, 8192 and 3616. Each one is queued
// by itself: packets of another sender may come between them, and after a failure the earlier
// chunks stay queued.
ErrInfo TcpSecureSock::Send(const void* data, size_t length) {
  ErrInfo result = ERR_INFO_HERE("Network::TcpSecureSock::Send");
  if (!session_->HasSession())
    return result.SetErrorText(L"Secure socket can't send data - SSL/TLS session is not initialized")
        .SetChecked();
  if (session_->GetState() != OpenSSLSessionImpl::kEstablished)
    return result.SetErrorText(L"Secure socket can't send data - SSL/TLS handshake is not completed.")
        .SetChecked();
  const size_t chunk = params_.SendPacketSize ? params_.SendPacketSize : 8192;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t off = 0; off < length; off += chunk) {
    const size_t n = std::min(chunk, length - off);
    auto packet = std::make_shared<Packet>(n);
    packet->Append(p + off, n);
    ErrInfo err = TcpSecureSock::Send(std::move(packet));
    if (!err.IsOk()) return err;
  }
  return result;
}

}  // namespace Network
