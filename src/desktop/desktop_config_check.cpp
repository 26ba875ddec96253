/*
 * Brings a DesktopConfig within what the client can run, changing it in place and noting what was
 * refused or corrected. CheckDesktopConfig works in a fixed order: values the JSON reader could
 * not take, bounded fields, the sides of the abonent table, the audio format, and last the RTP
 * rule, which sees what the earlier steps left. A refused value gives way to the previous
 * record's, or to a new record's where there is no usable previous one. CheckDesktopConfigWrite
 * applies this to a written storage value and logs the lines ConfigCheck builds.
 */
#include "desktop/desktop_config_check.h"

#include <algorithm>

#include "base/process_log.h"
#include "core/record_fields.h"
#include "json/value.h"
#include "media/audio_codec_type.h"
#include "media/codec_parameters.h"
#include "rtp/rtp_param_rules.h"
#include "rtp_client/engine_formats.h"

namespace CrvDesktop {

namespace {

// The field's value as the record's JSON gives it.
std::wstring FieldText(const Storage::RecordField<DesktopConfig>& field, const DesktopConfig& config) {
  // The field's own writer fills an empty object, so the text is what the record's JSON would hold
  // under that key. A writer that leaves the key out gives an empty text.
  JSON::Value object;
  field.write(config, object);
  const JSON::Value* item = object.FindItem(field.key);
  return item ? item->ToString() : std::wstring();
}

std::wstring FormatText(const media::AudioFormat& format);

// The numbers a bounded field takes, as a refusal names them.
std::wstring BoundText(Storage::FieldCheck check) {
  if (Storage::FieldCheckMin(check) == 0) return L"at most " + std::to_wstring(Storage::FieldCheckMax(check));
  return Storage::FieldCheckRange(check);
}

// What a refused field keeps, as a line names it: a format by its description, a long object not
// at all.
std::wstring KeptText(const Storage::RecordField<DesktopConfig>& field, const DesktopConfig& config) {
  if (field.key == L"RtpAudioFormat") return FormatText(config.RtpAudioFormat);
  std::wstring text = FieldText(field, config);
  constexpr size_t kLongest = 80;
  return text.size() <= kLongest ? text : L"the value it had";
}

std::wstring FormatText(const media::AudioFormat& format) {
  const std::wstring text = format.ToString();
  if (!text.empty()) return text;
  return media::AudioCodecTypeToString(format.GetCodecType()) + L" " +
         std::to_wstring(format.GetSampleFreq()) + L"Hz " + std::to_wstring(format.GetNumChans()) + L" chans";
}

// What a refused field falls back to: `previous` where that is within range, else a new record's.
DesktopConfig NewConfigLike(const DesktopConfig& config) {
  DesktopConfig fresh;
  fresh.ResetToDefaults();
  // The default JSON port depends on ServerSecureTCP, so the checked record's choice is carried
  // over first. Otherwise a refused port could fall back to the default of the other kind of
  // connection.
  fresh.ServerSecureTCP = config.ServerSecureTCP;
  fresh.ServerJsonPortA = fresh.ServerJsonPortB = DefaultJsonPort(config.ServerSecureTCP);
  return fresh;
}

template <class T>
void AppendChange(std::wstring& changes, const wchar_t* field, T before, T after) {
  if (before == after) return;
  auto text = [](T value) {
    // std::to_wstring would show a bool as 1 or 0.
    if constexpr (std::is_same_v<T, bool>)
      return std::wstring(value ? L"true" : L"false");
    else
      return std::to_wstring(value);
  };
  if (!changes.empty()) changes += L", ";
  changes += std::wstring(field) + L" " + text(before) + L" -> " + text(after);
}

}  // namespace

std::wstring ConfigCheck::RtpLine() const {
  return CorvaneCommon::RtpParamsErrorsToString(rtpErrors) + L": " + rtpChanges + L" (from " + origin + L")";
}

// The prefix goes before the RTP line alone, as each refusal already starts with its own.
std::vector<std::wstring> ConfigCheck::Lines(const std::wstring& rtpPrefix) const {
  std::vector<std::wstring> lines;
  if (rtpErrors != 0) lines.push_back(rtpPrefix + RtpLine());
  for (const Refusal& refusal : refusals) lines.push_back(refusal.line);
  return lines;
}

ConfigCheck CheckDesktopConfig(DesktopConfig& config, const DesktopConfig* previous, ConfigRoute route,
                               const std::wstring& origin, const std::vector<JSON::UnfitItem>& unfit) {
  ConfigCheck out;
  out.origin = origin;
  const DesktopConfig fresh = NewConfigLike(config);
  // Only records the refusal. The caller puts the fallback in place, and must take the refused
  // value's text before that and the kept text after it.
  auto refuse = [&](const std::wstring& field, const std::wstring& value, const std::wstring& why,
                    const std::wstring& kept) {
    out.refusals.push_back({field,
                            L"DesktopConfig: " + field + L" " + value + L" from " + origin + L" refused (" +
                                why + L"); it keeps " + kept,
                            value});
  };

  // A value its reader could not take refuses the whole field it belongs to: what the reader put in
  // its place is no one's choice. A codec's setting is the exception: it runs its own default beside
  // the settings given, and the format's trial below decides whether they run together.
  std::vector<std::wstring> refusedFields;
  const auto isRefused = [&](const std::wstring& field) {
    return std::find(refusedFields.begin(), refusedFields.end(), field) != refusedFields.end();
  };
  for (const JSON::UnfitItem& item : unfit) {
    const Storage::RecordField<DesktopConfig>* field = DesktopConfig::Fields().Find(item.field);
    if (!field || item.ownDefault) continue;
    // Several members of one field can be unfit. The first puts the whole field back, the later
    // ones just add their line. The previous value needs no bound check here, because the loop
    // over bounded fields below replaces it if it is out of range.
    if (!isRefused(item.field)) {
      refusedFields.push_back(item.field);
      field->copy(config, previous ? *previous : fresh);
    }
    // An item that is the bounded field itself is told the field's range: RecordQueueSizeMs 50.5
    // is refused as not a whole number from 1 to 9999. Other items are told what their reader
    // expected.
    const bool own = item.key.empty() || item.key == item.field;
    refuse(item.Name(), item.text,
           own && field->withinBound
               ? L"not a whole number from " + Storage::FieldCheckRange(field->ui.check)
               : L"not " + item.expected,
           KeptText(*field, config));
  }
  // A second pass, because the item that refuses a whole field may come later in the list than a
  // setting of the same field. Nothing is copied here: the reader has already put the setting's
  // default in.
  for (const JSON::UnfitItem& item : unfit) {
    if (!item.ownDefault || isRefused(item.field) || !DesktopConfig::Fields().Find(item.field)) continue;
    out.refusals.push_back({item.Name(),
                            L"DesktopConfig: " + item.Name() + L" " + item.text + L" from " + origin +
                                L" refused (not " + item.expected + L"); the setting runs its default",
                            item.text});
  }

  for (const Storage::RecordField<DesktopConfig>& field : DesktopConfig::Fields().Fields()) {
    if (!field.withinBound || field.withinBound(config)) continue;
    const std::wstring value = FieldText(field, config);
    // The previous record may be out of range itself, so it must pass the same bound before it is
    // used.
    field.copy(config, previous && field.withinBound(*previous) ? *previous : fresh);
    refuse(field.key, value, BoundText(field.ui.check), KeptText(field, config));
  }

  constexpr uint32_t kLeastSide = Storage::FieldCheckMin(Storage::FieldCheck::LayoutSide);
  constexpr uint32_t kMostSide = Storage::FieldCheckMax(Storage::FieldCheck::LayoutSide);
  const auto sideFits = [&](uint32_t side) { return kLeastSide <= side && side <= kMostSide; };
  // Each side is judged and replaced by itself: with 100000 columns, 100 rows and no previous
  // record, Columns becomes a new record's 4 and Rows stays 100.
  for (uint32_t AbonentsLayoutInfo::*side : {&AbonentsLayoutInfo::Columns, &AbonentsLayoutInfo::Rows}) {
    uint32_t& value = config.AbonentsLayout.*side;
    if (sideFits(value)) continue;
    const uint32_t refused = value;
    value = previous && sideFits(previous->AbonentsLayout.*side) ? previous->AbonentsLayout.*side
                                                                 : fresh.AbonentsLayout.*side;
    refuse(side == &AbonentsLayoutInfo::Columns ? L"AbonentsLayout.Columns" : L"AbonentsLayout.Rows",
           std::to_wstring(refused), BoundText(Storage::FieldCheck::LayoutSide), std::to_wstring(value));
  }

  if (const std::optional<std::wstring> why = Media::WhyEngineCannotRun(config.RtpAudioFormat)) {
    const std::wstring value = FormatText(config.RtpAudioFormat);
    // The same rate and channels with the codec's default settings, tried only when the format as
    // given cannot run.
    media::AudioFormat withDefaults = config.RtpAudioFormat;
    withDefaults.SetCodecParameters(media::CreateCodecParameters(withDefaults.GetCodecType()));
    // A codec without its settings runs with its defaults; so does a server's codec whose settings
    // fail, and a stored one at the start, rather than not at all.
    const bool defaults = !config.RtpAudioFormat.GetCodecParameters() || route != ConfigRoute::Write;
    // Opus with a failing bitrate of -1 runs its defaults when it comes from a server, but is
    // refused in a write. Where the defaults fail too, as with G.726, which has no payload type,
    // the format is refused on every route.
    if (defaults && withDefaults.GetCodecParameters() && !Media::WhyEngineCannotRun(withDefaults)) {
      config.RtpAudioFormat = withDefaults;
      out.refusals.push_back({L"RtpAudioFormat",
                              L"DesktopConfig: RtpAudioFormat " + value + L" from " + origin + L" has " +
                                  *why + L"; the codec's defaults run: " + FormatText(withDefaults),
                              value});
    } else {
      const bool keepPrevious = previous && !Media::WhyEngineCannotRun(previous->RtpAudioFormat);
      config.RtpAudioFormat = keepPrevious ? previous->RtpAudioFormat : fresh.RtpAudioFormat;
      refuse(L"RtpAudioFormat", value, L"it has " + *why, FormatText(config.RtpAudioFormat));
    }
  }
  // The processors run the format's channels, whichever format stays.
  config.MatchProcessorChannels();

  // Taken after the refusals, so that the changes listed are the RTP rule's alone.
  // ValidateRtpParams corrects config in place: a RecvDelay of 5 and a RecvDelayMax of 10, too
  // short for the packet, become 50 and 100.
  const DesktopConfig before = config;
  out.rtpErrors = config.ValidateRtpParams();
  if (out.rtpErrors != 0) {
    AppendChange(out.rtpChanges, L"RtpAudioDataLength", before.RtpAudioDataLength, config.RtpAudioDataLength);
    AppendChange(out.rtpChanges, L"UseOwnRtpQueueParams", before.UseOwnRtpQueueParams,
                 config.UseOwnRtpQueueParams);
    AppendChange(out.rtpChanges, L"RecvDelay", before.RtpQueueParams.RecvDelay,
                 config.RtpQueueParams.RecvDelay);
    AppendChange(out.rtpChanges, L"RecvDelayMax", before.RtpQueueParams.RecvDelayMax,
                 config.RtpQueueParams.RecvDelayMax);
  }
  return out;
}

Storage::ValuePtr CheckDesktopConfigWrite(const Storage::ValuePtr& written, const Storage::ValuePtr& current,
                                          const Storage::OperationInfoPtr& info) {
  const auto value = Storage::ValueCast<DesktopConfig>(written);
  // A value of another record type passes as it came.
  if (!value) return written;
  const auto held = Storage::ValueCast<DesktopConfig>(current);
  // The check works on a copy, so the written value can be handed back as it is when nothing
  // changed.
  DesktopConfig config = value->Record();
  const std::wstring origin = Storage::WriteOrigin(info);
  const ConfigCheck check = CheckDesktopConfig(config, held ? &held->Record() : nullptr, ConfigRoute::Write,
                                               origin, written->UnfitItems());
  if (!check.Changed()) return written;
  if (auto log = cmn::GetProcessLog())
    for (const std::wstring& line : check.Lines(L"DesktopConfig: Rtp parameters corrected: "))
      log->Write(0, line);
  return Storage::MakeValue<DesktopConfig>(std::move(config));
}

}  // namespace CrvDesktop
