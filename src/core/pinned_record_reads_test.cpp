// How each core record is written and reads a text, pinned as read before its fields moved into a
// table: a new record, a full text, an empty one, mistyped and unknown items and a value that is no
// object.

#include <gtest/gtest.h>

#include "core/brain_config.h"
#include "core/client_metric.h"
#include "core/metric_family.h"
#include "core/metrics_stat_data.h"
#include "core/server_redundancy.h"
#include "core_testing/pinned_reads.h"

namespace {

using CoreTest::NewRecordText;
using CoreTest::PinnedRead;
using CoreTest::PinnedText;
using CoreTest::ReadRecord;
using namespace metrics;

// Serves as a text of its own and, being a string literal, as the Value that METRIC splices in.
// Period, Avg, Max and Min are non-zero here although the pinned results show them as 0:
// MetricSummary takes Count 3, Sum 7.5 and the quantile from this text and leaves the other four
// at 0. With zeros in the text that could not be seen. Avg agrees with the rest, 7.5 / 3 = 2.5. A
// changed number here affects two entries of kRecords, the MetricSummary one and the ClientMetric
// summary one, so their results have to change with it.
#define SUMMARY \
  R"({"Period":60,"Count":3,"Sum":7.5,"Avg":2.5,"Max":4.0,"Min":1.0,"Quantiles":[{"Q":0.5,"V":2.0}]})"
// Min is 5 because a new DurationStatData holds -1 there and a read without the item gives 0, so a
// 5 in the result must come from this text. Steps pins how a negative count passes through: it is
// read into an unsigned 64-bit member and is still written as -1. MaxTimePoint ends in 1, so
// rounding to a coarser unit would show: 1700000000000001 microseconds become 17000000000000010
// ticks, and dividing by 10 on writing restores the number. Ratio 0.25 has an exact binary form,
// which keeps its text stable.
#define DURATION R"({"Steps":-1,"Min":5,"Max":900,"Avg":60,"Ratio":0.25,"MaxTimePoint":1700000000000001})"
// There is no Ratio, as ValueFields has no such item. Min, Max and Avg are fractions with an exact
// binary form, so they come back digit for digit, and the negative Min pins that the sign
// survives. The items stand here in the order of ValueFields, while the results list the keys
// sorted: Avg, Max, MaxTimePoint, Min, Steps. An expected text must therefore be written in key
// order, whatever the order of the input. The text is used alone for ValueStatData and again
// inside METRIC with kind 4.
#define VALUE_STAT R"({"Steps":4,"Min":-1.5,"Max":2.5,"Avg":0.5,"MaxTimePoint":1700000000000001})"
// The counts are cumulative: 1 sample up to 0.1 and 4 up to 1.0, so 3 lie between the two bounds
// and the last bucket equals Count. The results pin that the buckets come back in the order given
// and that a whole bound such as 1.0 keeps its decimal. Counts have to stay small to come back
// unchanged: the MetricBucket entry in kRecords pins that 3000000000, which is more than a signed
// 32-bit integer holds, reads as 0 while the read still returns true.
#define HISTOGRAM \
  R"({"Count":4,"Sum":2.5,"Buckets":[{"CumulativeCount":1,"UpperBound":0.1},{"CumulativeCount":4,"UpperBound":1.0}]})"
// Builds one metric text at compile time by joining neighbouring string literals. varType is
// turned into text by the # operator, so it must be the bare digit; type and value must be string
// literals themselves. A macro such as SUMMARY works as value, because an argument without # is
// expanded first. METRIC(0, "Counter", "42") ends in "Type":"Counter","Value":42}. A value that is
// a JSON string has to bring its own quotes, as R"("v1.2")" does for the info metric. The label
// value is not ASCII, so the entries also pin that such text survives reading and writing.
#define METRIC(varType, type, value)                                                                            \
  R"({"VarType":)" #varType R"(,"Timestamp":1700000000000001,"Labels":[{"Name":"host","Value":"пульт"}],)" \
  R"("Type":")" type R"(","Value":)" value "}"

// An entry gives a label for the record, the function that writes a new one, and the exact text
// expected. The pieces of a text are joined by the compiler and may break inside a word, as in
// "RedundancyOperationLogEnabl" and "ed", so an edit must keep the joined text whole. Keys are
// sorted by name. Number formats count too: doubles appear as 0.0 and integers as 0. Some starting
// values are not zero and would be lost if a member lost its initial value: 365 retention days, a
// DurationStatData Min of -1, a family Type of -1 and port 15355.
const PinnedText kNewRecords[] = {
    {"BaseBrainConfig", NewRecordText<Core::BaseBrainConfig>,
     R"pin({"IgnoreStorageReadFailure":false,"NetworkMonitorEnabled":false,"OperationLogEnabled":false,)pin"
     R"pin("OperationLogRetentionDays":365,"OperationLogTotalBytesLimit":0,"RedundancyOperationLogEnabl)pin"
     R"pin(ed":true,"WatchDogTimeoutSec":0})pin"},
    {"NetworkState", NewRecordText<Core::NetworkState>, R"pin([])pin"},
    {"ServerRedundancyConfig", NewRecordText<Redundancy::ServerRedundancyConfig>,
     R"pin({"OperationMode":"Standalone","RedundancyIpAddrA0":"127.0.0.1","RedundancyIpAddrA1":"127.0.0)pin"
     R"pin(.3","RedundancyIpAddrB0":"127.0.0.2","RedundancyIpAddrB1":"127.0.0.4","RedundancyRole":"A",")pin"
     R"pin(RedundancySecureTCP":true,"RedundancyServerPort":15355})pin"},
    {"ServerOperationState", NewRecordText<Redundancy::ServerOperationState>,
     R"pin({"ConfigGUID":"00000000-0000-0000-0000000000000000","Generation":0,"RunningState":"Stopped"})pin"},
    {"DurationStatData", NewRecordText<DurationStatData<long long>>,
     R"pin({"Avg":0,"Max":0,"MaxTimePoint":0,"Min":-1,"Ratio":0.0,"Steps":0})pin"},
    {"ValueStatData", NewRecordText<ValueStatData<double>>,
     R"pin({"Avg":0.0,"Max":0.0,"MaxTimePoint":0,"Min":0.0,"Steps":0})pin"},
    {"MetricLabel", NewRecordText<MetricLabel>, R"pin({"Name":"","Value":""})pin"},
    {"MetricQuantile", NewRecordText<MetricQuantile>, R"pin({"Q":0.0,"V":0.0})pin"},
    {"MetricSummary", NewRecordText<MetricSummary>,
     R"pin({"Avg":0.0,"Count":0,"Max":0.0,"Min":0.0,"Period":0,"Quantiles":[],"Sum":0.0})pin"},
    {"MetricBucket", NewRecordText<MetricBucket>, R"pin({"CumulativeCount":0,"UpperBound":0.0})pin"},
    {"MetricHistogram", NewRecordText<MetricHistogram>, R"pin({"Buckets":[],"Count":0,"Sum":0.0})pin"},
    {"ClientMetric", NewRecordText<ClientMetric>,
     R"pin({"Labels":[],"Timestamp":0,"Type":"Counter","Value":0,"VarType":0})pin"},
    {"MetricFamily", NewRecordText<MetricFamily>, R"pin({"Help":"","Metrics":[],"Name":"","Type":-1})pin"},
};

// An entry holds a label, the reader, a full text and five results. The first result belongs to
// the full text, the other four to altered input. A result starts with what the read returned, or
// "throws", followed by the record as written afterwards, so it also pins what a failed read
// leaves behind. That differs by record: after a failed read a ClientMetric counter still shows 42
// and its timestamp, whereas a MetricFamily shows no metrics and Type -1. "?" in a third result is
// a string item that took the replaced value, while number items there fall back or keep their old
// value.
const PinnedRead kRecords[] = {
    {"BaseBrainConfig",
     ReadRecord<Core::BaseBrainConfig>,
     R"({"OperationLogEnabled":true,"OperationLogRetentionDays":30,"OperationLogTotalBytesLimit":5000000000,)"
     R"("RedundancyOperationLogEnabled":false,"WatchDogTimeoutSec":20,"IgnoreStorageReadFailure":true,)"
     R"("NetworkMonitorEnabled":true})",
     {R"pin(true {"IgnoreStorageReadFailure":true,"NetworkMonitorEnabled":false,"OperationLogEnabled":tr)pin"
      R"pin(ue,"OperationLogRetentionDays":30,"OperationLogTotalBytesLimit":5000000000,"RedundancyOperat)pin"
      R"pin(ionLogEnabled":false,"WatchDogTimeoutSec":20})pin",
      R"pin(true {"IgnoreStorageReadFailure":true,"NetworkMonitorEnabled":false,"OperationLogEnabled":tr)pin"
      R"pin(ue,"OperationLogRetentionDays":30,"OperationLogTotalBytesLimit":5000000000,"RedundancyOperat)pin"
      R"pin(ionLogEnabled":false,"WatchDogTimeoutSec":20})pin",
      R"pin(true {"IgnoreStorageReadFailure":true,"NetworkMonitorEnabled":false,"OperationLogEnabled":tr)pin"
      R"pin(ue,"OperationLogRetentionDays":30,"OperationLogTotalBytesLimit":5000000000,"RedundancyOperat)pin"
      R"pin(ionLogEnabled":false,"WatchDogTimeoutSec":20})pin",
      R"pin(true {"IgnoreStorageReadFailure":true,"NetworkMonitorEnabled":false,"OperationLogEnabled":tr)pin"
      R"pin(ue,"OperationLogRetentionDays":30,"OperationLogTotalBytesLimit":5000000000,"RedundancyOperat)pin"
      R"pin(ionLogEnabled":false,"WatchDogTimeoutSec":20})pin",
      R"pin(true {"IgnoreStorageReadFailure":true,"NetworkMonitorEnabled":false,"OperationLogEnabled":tr)pin"
      R"pin(ue,"OperationLogRetentionDays":30,"OperationLogTotalBytesLimit":5000000000,"RedundancyOperat)pin"
      R"pin(ionLogEnabled":false,"WatchDogTimeoutSec":20})pin"}},
    {"BaseBrainConfig out of range",
     ReadRecord<Core::BaseBrainConfig>,
     R"({"OperationLogRetentionDays":-1,"OperationLogTotalBytesLimit":1.5,"WatchDogTimeoutSec":5000000000})",
     {R"pin(true {"IgnoreStorageReadFailure":false,"NetworkMonitorEnabled":false,"OperationLogEnabled":f)pin"
      R"pin(alse,"OperationLogRetentionDays":365,"OperationLogTotalBytesLimit":0,"RedundancyOperationLog)pin"
      R"pin(Enabled":true,"WatchDogTimeoutSec":0})pin",
      R"pin(true {"IgnoreStorageReadFailure":false,"NetworkMonitorEnabled":false,"OperationLogEnabled":f)pin"
      R"pin(alse,"OperationLogRetentionDays":365,"OperationLogTotalBytesLimit":0,"RedundancyOperationLog)pin"
      R"pin(Enabled":true,"WatchDogTimeoutSec":0})pin",
      R"pin(true {"IgnoreStorageReadFailure":false,"NetworkMonitorEnabled":false,"OperationLogEnabled":f)pin"
      R"pin(alse,"OperationLogRetentionDays":365,"OperationLogTotalBytesLimit":0,"RedundancyOperationLog)pin"
      R"pin(Enabled":true,"WatchDogTimeoutSec":0})pin",
      R"pin(true {"IgnoreStorageReadFailure":false,"NetworkMonitorEnabled":false,"OperationLogEnabled":f)pin"
      R"pin(alse,"OperationLogRetentionDays":365,"OperationLogTotalBytesLimit":0,"RedundancyOperationLog)pin"
      R"pin(Enabled":true,"WatchDogTimeoutSec":0})pin",
      R"pin(true {"IgnoreStorageReadFailure":false,"NetworkMonitorEnabled":false,"OperationLogEnabled":f)pin"
      R"pin(alse,"OperationLogRetentionDays":365,"OperationLogTotalBytesLimit":0,"RedundancyOperationLog)pin"
      R"pin(Enabled":true,"WatchDogTimeoutSec":0})pin"}},
    {"NetworkState",
     ReadRecord<Core::NetworkState>,
     R"([{"Name":"eth0","Addr":"10.0.0.1"},{"Name":"eth1"},{"Addr":"10.0.0.9"},{"Name":3},5])",
     {R"pin(true [{"Addr":"10.0.0.1","Name":"eth0"},{"Name":"eth1"}])pin",
      R"pin(throws [{"Addr":"10.0.0.1","Name":"eth0"},{"Name":"eth1"}])pin",
      R"pin(true [{"Addr":"10.0.0.1","Name":"eth0"},{"Name":"eth1"}])pin",
      R"pin(true [{"Addr":"10.0.0.1","Name":"eth0"},{"Name":"eth1"}])pin",
      R"pin(true [{"Addr":"10.0.0.1","Name":"eth0"},{"Name":"eth1"}])pin"}},
    {"ServerRedundancyConfig",
     ReadRecord<Redundancy::ServerRedundancyConfig>,
     R"({"RedundancyIpAddrA0":"10.0.0.1","RedundancyIpAddrA1":"10.0.0.2","RedundancyIpAddrB0":"10.0.0.3",)"
     R"("RedundancyIpAddrB1":"10.0.0.4","RedundancyServerPort":16000,"RedundancySecureTCP":false,)"
     R"("RedundancyRole":"B","OperationMode":"Redundancy"})",
     {R"pin(true {"OperationMode":"Redundancy","RedundancyIpAddrA0":"10.0.0.1","RedundancyIpAddrA1":"10.)pin"
      R"pin(0.0.2","RedundancyIpAddrB0":"10.0.0.3","RedundancyIpAddrB1":"10.0.0.4","RedundancyRole":"B",)pin"
      R"pin("RedundancySecureTCP":false,"RedundancyServerPort":16000})pin",
      R"pin(true {"OperationMode":"Offline","RedundancyIpAddrA0":"","RedundancyIpAddrA1":"","RedundancyI)pin"
      R"pin(pAddrB0":"","RedundancyIpAddrB1":"","RedundancyRole":"A","RedundancySecureTCP":false,"Redund)pin"
      R"pin(ancyServerPort":15355})pin",
      R"pin(true {"OperationMode":"Offline","RedundancyIpAddrA0":"?","RedundancyIpAddrA1":"?","Redundanc)pin"
      R"pin(yIpAddrB0":"?","RedundancyIpAddrB1":"?","RedundancyRole":"A","RedundancySecureTCP":false,"Re)pin"
      R"pin(dundancyServerPort":15355})pin",
      R"pin(true {"OperationMode":"Offline","RedundancyIpAddrA0":"","RedundancyIpAddrA1":"","RedundancyI)pin"
      R"pin(pAddrB0":"","RedundancyIpAddrB1":"","RedundancyRole":"A","RedundancySecureTCP":false,"Redund)pin"
      R"pin(ancyServerPort":16000})pin",
      R"pin(true {"OperationMode":"Offline","RedundancyIpAddrA0":"","RedundancyIpAddrA1":"","RedundancyI)pin"
      R"pin(pAddrB0":"","RedundancyIpAddrB1":"","RedundancyRole":"A","RedundancySecureTCP":false,"Redund)pin"
      R"pin(ancyServerPort":15355})pin"}},
    {"ServerOperationState",
     ReadRecord<Redundancy::ServerOperationState>,
     R"({"RunningState":"Active","ConfigGUID":"01234567-89AB-CDEF-0123456789ABCDEF","Generation":12345678901})",
     {R"pin(true {"ConfigGUID":"01234567-89AB-CDEF-0123456789ABCDEF","Generation":12345678901,"RunningSt)pin"
      R"pin(ate":"Active"})pin",
      R"pin(true {"ConfigGUID":"00000000-0000-0000-0000000000000000","Generation":0,"RunningState":"Fail)pin"
      R"pin(ure"})pin",
      R"pin(true {"ConfigGUID":"00000000-0000-0000-0000000000000000","Generation":0,"RunningState":"Fail)pin"
      R"pin(ure"})pin",
      R"pin(true {"ConfigGUID":"00000000-0000-0000-0000000000000000","Generation":12345678901,"RunningSt)pin"
      R"pin(ate":"Failure"})pin",
      R"pin(true {"ConfigGUID":"00000000-0000-0000-0000000000000000","Generation":0,"RunningState":"Fail)pin"
      R"pin(ure"})pin"}},
    {"DurationStatData",
     ReadRecord<DurationStatData<long long>>,
     DURATION,
     {R"pin(true {"Avg":60,"Max":900,"MaxTimePoint":1700000000000001,"Min":5,"Ratio":0.25,"Steps":-1})pin",
      R"pin(true {"Avg":0,"Max":0,"MaxTimePoint":0,"Min":0,"Ratio":0.0,"Steps":0})pin",
      R"pin(true {"Avg":0,"Max":0,"MaxTimePoint":0,"Min":0,"Ratio":0.0,"Steps":0})pin",
      R"pin(true {"Avg":60,"Max":900,"MaxTimePoint":1700000000000001,"Min":5,"Ratio":0.25,"Steps":-1})pin",
      R"pin(true {"Avg":0,"Max":0,"MaxTimePoint":0,"Min":0,"Ratio":0.0,"Steps":0})pin"}},
    {"ValueStatData",
     ReadRecord<ValueStatData<double>>,
     VALUE_STAT,
     {R"pin(true {"Avg":0.5,"Max":2.5,"MaxTimePoint":1700000000000001,"Min":-1.5,"Steps":4})pin",
      R"pin(true {"Avg":0.0,"Max":0.0,"MaxTimePoint":0,"Min":0.0,"Steps":0})pin",
      R"pin(true {"Avg":0.0,"Max":0.0,"MaxTimePoint":0,"Min":0.0,"Steps":0})pin",
      R"pin(true {"Avg":0.5,"Max":2.5,"MaxTimePoint":1700000000000001,"Min":-1.5,"Steps":4})pin",
      R"pin(true {"Avg":0.0,"Max":0.0,"MaxTimePoint":0,"Min":0.0,"Steps":0})pin"}},
    {"MetricLabel",
     ReadRecord<MetricLabel>,
     R"({"Name":"host","Value":"пульт"})",
     {R"pin(true {"Name":"host","Value":"пульт"})pin", R"pin(false {"Name":"","Value":""})pin",
      R"pin(true {"Name":"?","Value":"?"})pin", R"pin(false {"Name":"","Value":""})pin",
      R"pin(false {"Name":"","Value":""})pin"}},
    {"MetricQuantile",
     ReadRecord<MetricQuantile>,
     R"({"Q":0.5,"V":3.25})",
     {R"pin(true {"Q":0.5,"V":3.25})pin", R"pin(true {"Q":0.0,"V":0.0})pin",
      R"pin(true {"Q":0.0,"V":0.0})pin", R"pin(true {"Q":0.5,"V":3.25})pin",
      R"pin(true {"Q":0.0,"V":0.0})pin"}},
    {"MetricSummary",
     ReadRecord<MetricSummary>,
     SUMMARY,
     {R"pin(true {"Avg":0.0,"Count":3,"Max":0.0,"Min":0.0,"Period":0,"Quantiles":[{"Q":0.5,"V":2.0}],"Su)pin"
      R"pin(m":7.5})pin",
      R"pin(false {"Avg":0.0,"Count":0,"Max":0.0,"Min":0.0,"Period":0,"Quantiles":[],"Sum":0.0})pin",
      R"pin(false {"Avg":0.0,"Count":0,"Max":0.0,"Min":0.0,"Period":0,"Quantiles":[],"Sum":0.0})pin",
      R"pin(true {"Avg":0.0,"Count":3,"Max":0.0,"Min":0.0,"Period":0,"Quantiles":[{"Q":0.5,"V":2.0}],"Su)pin"
      R"pin(m":7.5})pin",
      R"pin(false {"Avg":0.0,"Count":0,"Max":0.0,"Min":0.0,"Period":0,"Quantiles":[],"Sum":0.0})pin"}},
    {"MetricBucket",
     ReadRecord<MetricBucket>,
     R"({"CumulativeCount":3000000000,"UpperBound":0.5})",
     {R"pin(true {"CumulativeCount":0,"UpperBound":0.5})pin",
      R"pin(true {"CumulativeCount":0,"UpperBound":0.0})pin",
      R"pin(true {"CumulativeCount":0,"UpperBound":0.0})pin",
      R"pin(true {"CumulativeCount":0,"UpperBound":0.5})pin",
      R"pin(true {"CumulativeCount":0,"UpperBound":0.0})pin"}},
    {"MetricHistogram",
     ReadRecord<MetricHistogram>,
     HISTOGRAM,
     {R"pin(true {"Buckets":[{"CumulativeCount":1,"UpperBound":0.1},{"CumulativeCount":4,"UpperBound":1.)pin"
      R"pin(0}],"Count":4,"Sum":2.5})pin",
      R"pin(false {"Buckets":[],"Count":0,"Sum":0.0})pin",
      R"pin(false {"Buckets":[],"Count":0,"Sum":0.0})pin",
      R"pin(true {"Buckets":[{"CumulativeCount":1,"UpperBound":0.1},{"CumulativeCount":4,"UpperBound":1.)pin"
      R"pin(0}],"Count":4,"Sum":2.5})pin",
      R"pin(false {"Buckets":[],"Count":0,"Sum":0.0})pin"}},
    {"ClientMetric counter",
     ReadRecord<ClientMetric>,
     METRIC(0, "Counter", "42"),
     {R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Counte)pin"
      R"pin(r","Value":42,"VarType":0})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Count)pin"
      R"pin(er","Value":42,"VarType":0})pin",
      R"pin(false {"Labels":[],"Timestamp":1700000000000001,"Type":"Counter","Value":42,"VarType":0})pin",
      R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Counte)pin"
      R"pin(r","Value":42,"VarType":0})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Count)pin"
      R"pin(er","Value":42,"VarType":0})pin"}},
    {"ClientMetric gauge",
     ReadRecord<ClientMetric>,
     METRIC(1, "Gauge", "2.5"),
     {R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Gauge")pin"
      R"pin(,"Value":2.5,"VarType":1})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Gauge)pin"
      R"pin(","Value":2.5,"VarType":1})pin",
      R"pin(false {"Labels":[],"Timestamp":1700000000000001,"Type":"Gauge","Value":2.5,"VarType":1})pin",
      R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Gauge")pin"
      R"pin(,"Value":2.5,"VarType":1})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Gauge)pin"
      R"pin(","Value":2.5,"VarType":1})pin"}},
    {"ClientMetric summary",
     ReadRecord<ClientMetric>,
     METRIC(2, "Summary", SUMMARY),
     {R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Summar)pin"
      R"pin(y","Value":{"Avg":0.0,"Count":3,"Max":0.0,"Min":0.0,"Period":0,"Quantiles":[{"Q":0.5,"V":2.0)pin"
      R"pin(}],"Sum":7.5},"VarType":2})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Summa)pin"
      R"pin(ry","Value":{"Avg":0.0,"Count":3,"Max":0.0,"Min":0.0,"Period":0,"Quantiles":[{"Q":0.5,"V":2.)pin"
      R"pin(0}],"Sum":7.5},"VarType":2})pin",
      R"pin(false {"Labels":[],"Timestamp":1700000000000001,"Type":"Summary","Value":{"Avg":0.0,"Count":)pin"
      R"pin(3,"Max":0.0,"Min":0.0,"Period":0,"Quantiles":[{"Q":0.5,"V":2.0}],"Sum":7.5},"VarType":2})pin",
      R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Summar)pin"
      R"pin(y","Value":{"Avg":0.0,"Count":3,"Max":0.0,"Min":0.0,"Period":0,"Quantiles":[{"Q":0.5,"V":2.0)pin"
      R"pin(}],"Sum":7.5},"VarType":2})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Summa)pin"
      R"pin(ry","Value":{"Avg":0.0,"Count":3,"Max":0.0,"Min":0.0,"Period":0,"Quantiles":[{"Q":0.5,"V":2.)pin"
      R"pin(0}],"Sum":7.5},"VarType":2})pin"}},
    {"ClientMetric duration",
     ReadRecord<ClientMetric>,
     METRIC(3, "DurationStat", DURATION),
     {R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Durati)pin"
      R"pin(onStat","Value":{"Avg":60,"Max":900,"MaxTimePoint":1700000000000001,"Min":5,"Ratio":0.25,"St)pin"
      R"pin(eps":-1},"VarType":3})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Durat)pin"
      R"pin(ionStat","Value":{"Avg":60,"Max":900,"MaxTimePoint":1700000000000001,"Min":5,"Ratio":0.25,"S)pin"
      R"pin(teps":-1},"VarType":3})pin",
      R"pin(false {"Labels":[],"Timestamp":1700000000000001,"Type":"DurationStat","Value":{"Avg":60,"Max)pin"
      R"pin(":900,"MaxTimePoint":1700000000000001,"Min":5,"Ratio":0.25,"Steps":-1},"VarType":3})pin",
      R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Durati)pin"
      R"pin(onStat","Value":{"Avg":60,"Max":900,"MaxTimePoint":1700000000000001,"Min":5,"Ratio":0.25,"St)pin"
      R"pin(eps":-1},"VarType":3})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Durat)pin"
      R"pin(ionStat","Value":{"Avg":60,"Max":900,"MaxTimePoint":1700000000000001,"Min":5,"Ratio":0.25,"S)pin"
      R"pin(teps":-1},"VarType":3})pin"}},
    {"ClientMetric value statistics",
     ReadRecord<ClientMetric>,
     METRIC(4, "ValueStat", VALUE_STAT),
     {R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"ValueS)pin"
      R"pin(tat","Value":{"Avg":0.5,"Max":2.5,"MaxTimePoint":1700000000000001,"Min":-1.5,"Steps":4},"Var)pin"
      R"pin(Type":4})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Value)pin"
      R"pin(Stat","Value":{"Avg":0.5,"Max":2.5,"MaxTimePoint":1700000000000001,"Min":-1.5,"Steps":4},"Va)pin"
      R"pin(rType":4})pin",
      R"pin(false {"Labels":[],"Timestamp":1700000000000001,"Type":"ValueStat","Value":{"Avg":0.5,"Max":)pin"
      R"pin(2.5,"MaxTimePoint":1700000000000001,"Min":-1.5,"Steps":4},"VarType":4})pin",
      R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"ValueS)pin"
      R"pin(tat","Value":{"Avg":0.5,"Max":2.5,"MaxTimePoint":1700000000000001,"Min":-1.5,"Steps":4},"Var)pin"
      R"pin(Type":4})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Value)pin"
      R"pin(Stat","Value":{"Avg":0.5,"Max":2.5,"MaxTimePoint":1700000000000001,"Min":-1.5,"Steps":4},"Va)pin"
      R"pin(rType":4})pin"}},
    {"ClientMetric histogram",
     ReadRecord<ClientMetric>,
     METRIC(5, "Histogram", HISTOGRAM),
     {R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Histog)pin"
      R"pin(ram","Value":{"Buckets":[{"CumulativeCount":1,"UpperBound":0.1},{"CumulativeCount":4,"UpperB)pin"
      R"pin(ound":1.0}],"Count":4,"Sum":2.5},"VarType":5})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Histo)pin"
      R"pin(gram","Value":{"Buckets":[{"CumulativeCount":1,"UpperBound":0.1},{"CumulativeCount":4,"Upper)pin"
      R"pin(Bound":1.0}],"Count":4,"Sum":2.5},"VarType":5})pin",
      R"pin(false {"Labels":[],"Timestamp":1700000000000001,"Type":"Histogram","Value":{"Buckets":[{"Cum)pin"
      R"pin(ulativeCount":1,"UpperBound":0.1},{"CumulativeCount":4,"UpperBound":1.0}],"Count":4,"Sum":2.)pin"
      R"pin(5},"VarType":5})pin",
      R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Histog)pin"
      R"pin(ram","Value":{"Buckets":[{"CumulativeCount":1,"UpperBound":0.1},{"CumulativeCount":4,"UpperB)pin"
      R"pin(ound":1.0}],"Count":4,"Sum":2.5},"VarType":5})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Histo)pin"
      R"pin(gram","Value":{"Buckets":[{"CumulativeCount":1,"UpperBound":0.1},{"CumulativeCount":4,"Upper)pin"
      R"pin(Bound":1.0}],"Count":4,"Sum":2.5},"VarType":5})pin"}},
    {"ClientMetric info",
     ReadRecord<ClientMetric>,
     METRIC(6, "Info", R"("v1.2")"),
     {R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Info",)pin"
      R"pin("Value":"v1.2","VarType":6})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Info")pin"
      R"pin(,"Value":"v1.2","VarType":6})pin",
      R"pin(false {"Labels":[],"Timestamp":1700000000000001,"Type":"Info","Value":"v1.2","VarType":6})pin",
      R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Info",)pin"
      R"pin("Value":"","VarType":6})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Info")pin"
      R"pin(,"Value":"v1.2","VarType":6})pin"}},
    {"ClientMetric untyped",
     ReadRecord<ClientMetric>,
     METRIC(7, "Untyped", "-1.5"),
     {R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Untype)pin"
      R"pin(d","Value":-1.5,"VarType":7})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Untyp)pin"
      R"pin(ed","Value":-1.5,"VarType":7})pin",
      R"pin(false {"Labels":[],"Timestamp":1700000000000001,"Type":"Untyped","Value":-1.5,"VarType":7})pin",
      R"pin(true {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Untype)pin"
      R"pin(d","Value":-1.5,"VarType":7})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Untyp)pin"
      R"pin(ed","Value":-1.5,"VarType":7})pin"}},
    {"ClientMetric of no kind",
     ReadRecord<ClientMetric>,
     METRIC(8, "", "1"),
     {R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Count)pin"
      R"pin(er","Value":0,"VarType":0})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Count)pin"
      R"pin(er","Value":0,"VarType":0})pin",
      R"pin(false {"Labels":[],"Timestamp":1700000000000001,"Type":"Counter","Value":0,"VarType":0})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Count)pin"
      R"pin(er","Value":0,"VarType":0})pin",
      R"pin(false {"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":1700000000000001,"Type":"Count)pin"
      R"pin(er","Value":0,"VarType":0})pin"}},
    {"ClientMetric with a nameless label",
     ReadRecord<ClientMetric>,
     R"({"VarType":0,"Timestamp":5,"Labels":[{"Name":"a","Value":"1"},{"Value":"x"}],"Value":3})",
     {R"pin(false {"Labels":[{"Name":"a","Value":"1"}],"Timestamp":0,"Type":"Counter","Value":0,"VarType)pin"
      R"pin(":0})pin",
      R"pin(false {"Labels":[{"Name":"a","Value":"1"}],"Timestamp":0,"Type":"Counter","Value":0,"VarType)pin"
      R"pin(":0})pin",
      R"pin(false {"Labels":[],"Timestamp":0,"Type":"Counter","Value":0,"VarType":0})pin",
      R"pin(false {"Labels":[{"Name":"a","Value":"1"}],"Timestamp":0,"Type":"Counter","Value":0,"VarType)pin"
      R"pin(":0})pin",
      R"pin(false {"Labels":[{"Name":"a","Value":"1"}],"Timestamp":0,"Type":"Counter","Value":0,"VarType)pin"
      R"pin(":0})pin"}},
    {"MetricFamily",
     ReadRecord<MetricFamily>,
     R"({"Name":"calls","Help":"Calls made","Type":0,"Metrics":[)" METRIC(0, "Counter", "42") "," METRIC(
         0, "Counter", "-7") "]}",
     {R"pin(true {"Help":"Calls made","Metrics":[{"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp")pin"
      R"pin(:1700000000000001,"Type":"Counter","Value":42,"VarType":0},{"Labels":[{"Name":"host","Value")pin"
      R"pin(:"пульт"}],"Timestamp":1700000000000001,"Type":"Counter","Value":-7,"VarType":0}],"Name":"ca)pin"
      R"pin(lls","Type":0})pin",
      R"pin(false {"Help":"","Metrics":[],"Name":"","Type":-1})pin",
      R"pin(false {"Help":"?","Metrics":[],"Name":"?","Type":-1})pin",
      R"pin(true {"Help":"","Metrics":[{"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":170000000)pin"
      R"pin(0000001,"Type":"Counter","Value":42,"VarType":0},{"Labels":[{"Name":"host","Value":"пульт"}])pin"
      R"pin(,"Timestamp":1700000000000001,"Type":"Counter","Value":-7,"VarType":0}],"Name":"","Type":0})pin",
      R"pin(false {"Help":"","Metrics":[],"Name":"","Type":-1})pin"}},
    {"MetricFamily with a bad metric",
     ReadRecord<MetricFamily>,
     R"({"Name":"calls","Type":1,"Metrics":[)" METRIC(1, "Gauge", "1.5") R"(,{"VarType":1,"Labels":5}]})",
     {R"pin(false {"Help":"","Metrics":[{"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":17000000)pin"
      R"pin(00000001,"Type":"Gauge","Value":1.5,"VarType":1}],"Name":"calls","Type":1})pin",
      R"pin(false {"Help":"","Metrics":[],"Name":"","Type":-1})pin",
      R"pin(false {"Help":"","Metrics":[],"Name":"?","Type":-1})pin",
      R"pin(false {"Help":"","Metrics":[{"Labels":[{"Name":"host","Value":"пульт"}],"Timestamp":17000000)pin"
      R"pin(00000001,"Type":"Gauge","Value":1.5,"VarType":1}],"Name":"","Type":1})pin",
      R"pin(false {"Help":"","Metrics":[],"Name":"","Type":-1})pin"}},
};

// Guards the stored and exchanged form of the records: changing a key, a starting value, a
// fallback or a return value makes a text differ. Out-of-range numbers are one such rule. For
// BaseBrainConfig, -1 retention days, a byte limit of 1.5 and a timeout of 5000000000 are all
// passed over, leaving 365, 0 and 0, and the read still returns true. Lists have their own rules:
// NetworkState keeps two of its five entries, dropping those without a text Name but keeping eth1,
// which has no Addr.
TEST(PinnedCoreRecords, EachRecordIsWrittenAndReadAsBeforeItsFieldTable) {
  // New records are pinned apart from the reads because a missing item does not always give the
  // starting value. A new ServerRedundancyConfig has OperationMode Standalone and
  // RedundancySecureTCP true, but reading a text without these items gives Offline and false,
  // while the port is 15355 both ways. Likewise a new ServerOperationState is Stopped and one read
  // without RunningState is Failure. Making the two agree would break one of the tables. std::size
  // takes the counts from the arrays, so a new entry is covered without further edits.
  CoreTest::CheckPinnedTexts(kNewRecords, std::size(kNewRecords));
  // The composite entries also pin the order of a read. In the ClientMetric with a nameless label,
  // label a is kept, but Timestamp 5 and Value 3 are not taken: the read stops at the bad label,
  // before either. With kind 8, labels and timestamp are already in place when the read fails, and
  // the value stays a counter of 0. A MetricFamily with a bad second metric returns false yet
  // keeps the first, 1.5, along with Name and Type. Two metrics with equal labels, 42 and -7, both
  // stay in the family.
  CoreTest::CheckPinnedReads(kRecords, std::size(kRecords), {}, CoreTest::ParseJson("{}"));
}

}  // namespace
