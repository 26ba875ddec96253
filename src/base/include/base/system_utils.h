#pragma once
// Process functions: the temporary folder, module paths, system error texts and a work item on
// a background queue.
#include <cstdint>
#include <string>

namespace cmn {

// The temporary folder with its final '/': $TMPDIR when it is an absolute path, else "/tmp/".
std::wstring GetTempFolder();

// Path of the module file (null: the module holding this code, i.e. the program file).
// (false, true) gives the file name with extension, (true, false) the full path without it.
std::wstring GetModulePath(bool withFolder, bool withExtension, const void* module = nullptr);

// Base address of the module that holds the address (null: this function); null on failure.
const void* GetModuleOfAddress(const void* address = nullptr);

// strerror text of an errno value with every character below 32 made a blank; "" when unknown.
std::wstring GetSystemErrorText(uint32_t code);

// Runs function(context) on the process's work-item queue ("orv-work-item"), after the items
// queued before it; false when it could not be queued (the caller then still owns context).
bool QueueWorkItem(void (*function)(void* context), void* context);

}  // namespace cmn
