#pragma once
// The one check every configuration passes on its way in (a server's message, the settings window,
// the start, an edit file): the RTP rule corrects the packet length and the receive queue; a number
// above its field's bound (queue sizes, ports, the abonent table's sides) and a format the client
// cannot run are refused, and the field keeps the value it had.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/stored_value.h"
#include "desktop/desktop_config.h"
#include "json/unfit_items.h"

namespace CrvDesktop {

// Where a configuration comes from. A server's codec whose settings fail their check runs with the
// codec's defaults, and so does a stored one at the start; written any other way (the settings
// window, an edit file, a program's write) such a format is refused.
enum class ConfigRoute { Server, Start, Write };

struct ConfigCheck {
  struct Refusal {
    std::wstring field;
    std::wstring line;   // the field, the value, where it came from, what it keeps
    std::wstring value;  // as it was given
  };
  std::wstring origin;
  // The RTP rule's error bits (0: it corrected nothing) and what it changed, "Field old -> new, ...".
  uint32_t rtpErrors = 0;
  std::wstring rtpChanges;
  // One per field refused, or run with its codec's defaults.
  std::vector<Refusal> refusals;

  bool Changed() const { return rtpErrors != 0 || !refusals.empty(); }
  // The RTP rule's line: its error texts, what it changed and where the values came from.
  std::wstring RtpLine() const;
  // Every line to log: the RTP rule's after `rtpPrefix`, then the refusals'.
  std::vector<std::wstring> Lines(const std::wstring& rtpPrefix) const;
};

// Brings `config` within the ranges in place. `previous` is the configuration it replaces (null at
// the start): a refused field takes its value there, or a new configuration's when that is out of
// range too. `origin` names where the values came from in the lines. `unfit`: the items of the text
// `config` was read from that its readers could not take (Storage::ValueBase::UnfitItems); each
// refuses the field it was read for, and its line names the item as it was given.
ConfigCheck CheckDesktopConfig(DesktopConfig& config, const DesktopConfig* previous, ConfigRoute route,
                               const std::wstring& origin, const std::vector<JSON::UnfitItem>& unfit = {});

// The check every write of the stored configuration passes (Storage::IKeyStorage::SetKeyWriteCheck):
// a value out of range is stored as a checked copy, its lines in the process log naming the write's
// operation; an edit file's format that cannot run is refused.
Storage::ValuePtr CheckDesktopConfigWrite(const Storage::ValuePtr& written, const Storage::ValuePtr& current,
                                          const Storage::OperationInfoPtr& info);

}  // namespace CrvDesktop
