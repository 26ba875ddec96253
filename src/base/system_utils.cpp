/*
 * Looks up process and system facts, namely the temporary folder, module paths and error texts,
 * and hands callbacks to a background queue. Text from the system is converted to wide strings
 * before it is returned. The one state kept between calls is the work queue.
 */
#include "base/system_utils.h"

#include "base/thread.h"

#include <dlfcn.h>
#include <string.h>

#include <cstdlib>
#include <thread>

#include "base/string_utils.h"
#include "base/task_queue.h"
#include "platform/program_folder.h"

namespace cmn {

std::wstring GetTempFolder() {
  const char* env = std::getenv("TMPDIR");
  // A relative TMPDIR is ignored, since its meaning would change with the working directory.
  std::string folder = (env && env[0] == '/') ? env : "/tmp";
  std::wstring w = Utf8ToWide(folder);
  AppendSeparator(w);
  return w;
}

std::wstring GetModulePath(bool withFolder, bool withExtension, const void* module) {
  std::string file;
  Dl_info info{};
  if (module && dladdr(module, &info) != 0 && info.dli_fname && info.dli_fname[0] == '/')
    file = info.dli_fname;
  else
    file = platform::ExecutablePath();
  std::wstring path = Utf8ToWide(file);
  size_t dot = path.rfind(L'.');
  size_t slash = path.find_last_of(L"/\\");
  size_t end = path.size();
  // The dot counts only after the last separator: "/a.b/c" has its dot at 2 and its slash at 4, so
  // nothing is cut.
  if (!withExtension && dot != std::wstring::npos && !(slash != std::wstring::npos && slash > dot)) end = dot;
  size_t begin = (withFolder || slash == std::wstring::npos) ? 0 : slash + 1;
  std::wstring result = path.substr(begin, end - begin);
  if (withFolder) NormalizePath(result);
  return result;
}

const void* GetModuleOfAddress(const void* address) {
  // Null stands for the module that contains this function.
  if (!address) address = reinterpret_cast<const void*>(&GetModuleOfAddress);
  Dl_info info{};
  if (dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

std::wstring GetSystemErrorText(uint32_t code) {
  char buf[512];
  // The returned pointer may refer to a static string instead of buf, so only text is read.
  const char* text = strerror_r(static_cast<int>(code), buf, sizeof buf);
  if (!text) return {};
  std::wstring w = Utf8ToWide(text);
  for (wchar_t& c : w) {
    if (c < 32) c = L' ';
  }
  return w;
}

bool QueueWorkItem(void (*function)(void* context), void* context) {
  try {
    // One queue for the process, made at the first call and never destroyed: an item may still
    // be running while static objects are destroyed at exit, as with a thread of its own.
    static os::TaskQueue* const queue = new os::TaskQueue("orv-work-item");
    return queue->PostTask([function, context] { function(context); });
  } catch (...) {
    // Catches failures to create the queue or post the item; after a failed creation the next call
    // tries again. Exceptions from function itself arise later, on the queue's thread.
    return false;
  }
}

}  // namespace cmn
