/*
 * Keeps families in a registry and, inside a family, its metrics under the hash of their label
 * set. Registry and Family have a mutex each; collecting holds the registry's while taking each
 * family's in turn, so code that needs both must lock the registry first. The result is built from
 * fresh MetricFamily records, with constant labels and the metric's own labels joined.
 */
#include "core/metrics_registry.h"

#include <stdexcept>

namespace metrics {

Family::Family(VarType type, std::string name, std::string help, Labels constantLabels)
    : type_(type),
      name_(std::move(name)),
      help_(std::move(help)),
      constantLabels_(std::move(constantLabels)) {
  // The members are checked, not the parameters, which have been moved from by now.
  if (!CheckMetricName(name_)) throw std::invalid_argument("Invalid metric name");
  for (const auto& [label, value] : constantLabels_)
    if (!CheckLabelName(label)) throw std::invalid_argument("Invalid label name");
}

Family::~Family() = default;

// An empty filter matches, and a label the family lacks counts as a mismatch.
bool Family::HasLabels(const Labels& filter) const {
  for (const auto& [label, value] : filter) {
    auto it = constantLabels_.find(label);
    if (it == constantLabels_.end() || it->second != value) return false;
  }
  return true;
}

// Finds or creates the metric of a label set. The reference survives later insertions, because the
// metric lives behind a unique_ptr and only the pointer is moved into the map.
Metric& Family::AddMetric(const Labels& labels, std::unique_ptr<Metric> (*make)()) {
  os::MutexLock lock(mutex_);
  const uint64_t hash = HashLabels(labels);
  if (auto it = metrics_.find(hash); it != metrics_.end()) {
    // Adding a known set again starts its metric over: a counter at 7 goes back to 0.
    it->second->Reset();
    return *it->second;
  }
  // These checks come before make() and the three insertions, so a refused label leaves the maps
  // as they were.
  for (const auto& [label, value] : labels) {
    if (!CheckLabelName(label)) throw std::invalid_argument("Invalid label name");
    if (constantLabels_.count(label) != 0)
      throw std::invalid_argument("Label name already present in constant labels");
  }
  std::unique_ptr<Metric> metric = make();
  Metric& ref = *metric;
  labels_.emplace(hash, labels);
  reverse_.emplace(&ref, hash);
  metrics_.emplace(hash, std::move(metric));
  return ref;
}

std::vector<MetricFamily> Family::Collect() {
  os::MutexLock lock(mutex_);
  std::vector<MetricFamily> out;
  // A family without metrics yields no entry at all.
  if (metrics_.empty()) return out;
  MetricFamily family;
  family.type = static_cast<int>(type_);
  family.name = name_;
  family.help = help_;
  family.metrics.reserve(metrics_.size());
  for (const auto& [hash, metric] : metrics_) {
    ClientMetric m = metric->Collect();
    for (const auto& [label, value] : constantLabels_) m.labels.emplace_back(label, value);
    // at() relies on AddMetric having filed the labels under the same hash as the metric.
    for (const auto& [label, value] : labels_.at(hash)) m.labels.emplace_back(label, value);
    family.metrics.push_back(std::move(m));
  }
  // Needs the full metrics list, since the index holds positions in it.
  family.BuildIndex();
  out.push_back(std::move(family));
  return out;
}

std::vector<MetricFamily> Family::Collect(const Labels& filter) {
  // Compares constant labels only; Collect() then takes the lock itself.
  if (!HasLabels(filter)) return {};
  return Collect();
}

Registry::~Registry() = default;

// A type clash throws under any behaviour. With equal types, Throw refuses the name, Merge returns
// a family with equal constant labels, and Append goes on to add another. Merging "n" {k=2} into a
// registry holding "n" {k=1} finds no match and adds a second family.
Family& Registry::AddFamily(VarType type, const std::string& name, const std::string& help,
                            const Labels& constantLabels, FamilyMaker make) {
  os::MutexLock lock(mutex_);
  for (const auto& family : families_) {
    if (family->GetName() != name) continue;
    if (family->GetType() != type)
      throw std::invalid_argument("Family name already exists with different type");
    if (behavior_ == InsertBehavior::Throw) throw std::invalid_argument("Family name already exists");
    if (behavior_ == InsertBehavior::Merge && family->GetConstantLabels() == constantLabels) return *family;
  }
  families_.push_back(make(name, help, constantLabels));
  return *families_.back();
}

std::vector<MetricFamily> Registry::Collect() {
  os::MutexLock lock(mutex_);
  std::vector<MetricFamily> out;
  for (const auto& family : families_)
    for (auto& f : family->Collect()) out.push_back(std::move(f));
  return out;
}

std::vector<MetricFamily> Registry::Collect(const Labels& filter) {
  os::MutexLock lock(mutex_);
  std::vector<MetricFamily> out;
  for (const auto& family : families_)
    for (auto& f : family->Collect(filter)) out.push_back(std::move(f));
  return out;
}

}  // namespace metrics
