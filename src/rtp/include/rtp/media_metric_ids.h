/*
 * Defines the label keys and key/value pairs as inline namespace-scope constants, so all source
 * files that include the header share one object of each. The keys declared here are compile-time
 * constants and are ready before a pair is built from them. A static object defined in a source
 * file after the include is initialised after these pairs and may use them. Pairs of one kind
 * share their key and differ only in the text, so that text alone tells two parameters or two
 * components apart.
 */
#pragma once
// The label vocabulary of every metric the media graph registers: component ids ("comp_id"),
// parameter ids ("param_id") and the qualifier pairs. The texts reach the server as they are.
// Declared in start-up order; the ready-made set is built from the pair declared before it.
#include <string>

#include "core/metric_label_keys.h"
#include "core/metrics_labels.h"

namespace metrics::media_ids {

using LabelPair = Labels::value_type;

inline constexpr const char* kLabelNet = "net";
inline constexpr const char* kLabelObservationPeriod = "observation_period";
// This is a different key from kLabelParamId, so a lookup by one does not find a pair stored under
// the other.
inline constexpr const char* kLabelParam = "param";

inline const LabelPair kParamBufferSize{kLabelParamId, "buffer_size"};
inline const LabelPair kCompAsyncChannelsStretchBuffer{kLabelCompId, "async_channels_stretch_buffer"};
inline const LabelPair kCompBypassStretchBuffer{kLabelCompId, "bypass_stretch_buffer"};
inline const LabelPair kCompRtpMixer{kLabelCompId, "rtp_mixer"};
inline const LabelPair kCompReceiver{kLabelCompId, "receiver"};
inline const LabelPair kCompRtpSender{kLabelCompId, "rtp_sender"};
inline const LabelPair kCompSoxr{kLabelCompId, "soxr"};
inline const LabelPair kCompSoxrStretchBuffer{kLabelCompId, "soxr_stretch_buffer"};
inline const LabelPair kCompStretchBuffer{kLabelCompId, "stretch_buffer"};
inline const LabelPair kCompSyncChannelsStretchBuffer{kLabelCompId, "sync_channels_stretch_buffer"};
inline const LabelPair kParamConversionTime{kLabelParamId, "conversion_time"};
// The value is the shared constant kLabelDescription and not a literal, so changing that constant
// also changes this parameter id.
inline const LabelPair kParamDescription{kLabelParamId, kLabelDescription};
inline const LabelPair kParamDroppedPackets{kLabelParamId, "dropped_packets"};
inline const LabelPair kParamEncodingTimeStatistics{kLabelParamId, "encoding_time_statistics"};
inline const LabelPair kParamIoRatio{kLabelParamId, "io_ratio"};
inline const LabelPair kParamLastDropPacketTime{kLabelParamId, "last_drop_packet_time"};
inline const LabelPair kParamLastPullErrTime{kLabelParamId, "last_pull_err_time"};
inline const LabelPair kParamLastPushErrTime{kLabelParamId, "last_push_err_time"};
// Indexed by input: 0 the first UDP socket or the packet pipe, 1 the second UDP socket.
inline const LabelPair kNetworks[2] = {{kLabelNet, "0"}, {kLabelNet, "1"}};
inline const LabelPair kParamPacketsCount{kLabelParamId, "packets_count"};
// The key is neither the component nor the parameter one, so this pair can stand beside both in
// one label set without repeating a key.
inline const LabelPair kLifecycle{kLabelObservationPeriod, "lifecycle"};
inline const LabelPair kParamDecodingTime{kLabelParamId, "decoding_time"};
inline const LabelPair kParamProcessingIdleTime{kLabelParamId, "processing_idle_time"};
inline const LabelPair kParamProcessingTotalTime{kLabelParamId, "processing_total_time"};
// This text spells out "errors" while last_pull_err_time shortens it, so neither can be derived
// from the other by adding a prefix; the push pair differs in the same way.
inline const LabelPair kParamPullErrors{kLabelParamId, "pull_errors"};
inline const LabelPair kParamBufferPullTime{kLabelParamId, "buffer_pull_time"};
inline const LabelPair kParamPushErrors{kLabelParamId, "push_errors"};
inline const LabelPair kParamBufferPushTime{kLabelParamId, "buffer_push_time"};
inline const LabelPair kParamResamplingTime{kLabelParamId, "resampling_time"};
inline const LabelPair kParamSendPacketsTimeStatistics{kLabelParamId, "send_packets_time_statistics"};
// This and the next pair are component ids of their own, so an exact match on soxr_stretch_buffer
// covers neither.
inline const LabelPair kCompSoxrStretchBufferOnPull{kLabelCompId, "soxr_stretch_buffer_on_pull"};
inline const LabelPair kCompSoxrStretchBufferOnPush{kLabelCompId, "soxr_stretch_buffer_on_push"};
inline const LabelPair kParamTotalStreamErrors{kLabelParamId, "total_stream_errors"};
inline const LabelPair kParamRxStreamRateRatioPpm{kLabelParamId, "rx_stream_rate_ratio_ppm"};
inline const LabelPair kParamTxStreamRateRatioPpm{kLabelParamId, "tx_stream_rate_ratio_ppm"};
inline const LabelPair kParamTotalDataProcessed{kLabelParamId, "total_data_processed"};
// The one id declared under "param"; no metric uses it.
inline const LabelPair kParamTotalPacketsDropped{kLabelParam, "total_packets_dropped"};
inline const LabelPair kParamTotalAudioProcessedMks{kLabelParamId, "total_audio_processed_mks"};
inline const LabelPair kParamNumberOfMixerChannels{kLabelParamId, "number_of_mixer_channels"};
inline const LabelPair kParamNumberOfMixerConnections{kLabelParamId, "number_of_mixer_connections"};
inline const LabelPair kParamMixerCycleBurstCount{kLabelParamId, "mixer_cycle_burst_count"};
inline const LabelPair kParamMixerCycleIdleTime{kLabelParamId, "mixer_cycle_idle_time"};
// This text and cycle_out_buf_clear_time lack the mixer_ prefix of the neighbouring cycle ids, so
// a search for mixer_cycle_ misses both.
inline const LabelPair kParamCycleInBufClearTime{kLabelParamId, "cycle_in_buf_clear_time"};
inline const LabelPair kParamMixerCycleMixingTime{kLabelParamId, "mixer_cycle_mixing_time"};
inline const LabelPair kParamCycleOutBufClearTime{kLabelParamId, "cycle_out_buf_clear_time"};
inline const LabelPair kParamMixerCycleRtpExchangeTime{kLabelParamId, "mixer_cycle_rtp_exchange_time"};
inline const LabelPair kParamMixerCycleTotalTime{kLabelParamId, "mixer_cycle_total_time"};
inline const LabelPair kParamMixerInterEcErrors{kLabelParamId, "mixer_inter_ec_errors"};
// It copies kCompRtpMixer while being constructed and must stay below it; placed above, it would
// read a pair that is not built yet. It holds the component pair alone, without a parameter id.
inline const Labels kRtpMixerLabels{kCompRtpMixer};
inline const LabelPair kParamMixerNumBurstThreads{kLabelParamId, "mixer_num_burst_threads"};
inline const LabelPair kParamMixerSyncErrors{kLabelParamId, "mixer_sync_errors"};
// The wording differs from mixer_num_burst_threads, and the two are separate ids that cannot stand
// in for each other.
inline const LabelPair kParamNumberOfMixerThreads{kLabelParamId, "number_of_mixer_threads"};
inline const LabelPair kParamMixerUpdateConnectionsTime{kLabelParamId, "mixer_update_connections_time"};

}  // namespace metrics::media_ids
