#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/metric_family.h"
#include "core/metrics.h"
#include "core/metrics_labels.h"

#include "base/mutex.h"

namespace metrics {

class Collectable {
 public:
  virtual ~Collectable() = default;
  virtual std::vector<MetricFamily> Collect(const Labels& filter) = 0;
  virtual std::vector<MetricFamily> Collect() = 0;
};

// A named group of metrics of one kind with a help text and constant labels.
class Family : public Collectable {
 public:
  // Throws std::invalid_argument "Invalid metric name" or "Invalid label name".
  Family(VarType type, std::string name, std::string help, Labels constantLabels);
  ~Family() override;

  VarType GetType() const { return type_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetHelp() const { return help_; }
  const Labels& GetConstantLabels() const { return constantLabels_; }

  // True when every (name, value) of the filter is a constant label with that value.
  bool HasLabels(const Labels& filter) const;

  // Empty when the family has no metric, else exactly one family.
  std::vector<MetricFamily> Collect() override;
  std::vector<MetricFamily> Collect(const Labels& filter) override;

 protected:
  // The metric of the label set, reset when it exists, else made by `make` and stored.
  // Throws std::invalid_argument "Invalid label name" or
  // "Label name already present in constant labels".
  Metric& AddMetric(const Labels& labels, std::unique_ptr<Metric> (*make)());

 private:
  const VarType type_;
  const std::string name_;
  const std::string help_;
  const Labels constantLabels_;

  os::Mutex mutex_;
  std::unordered_map<uint64_t, std::unique_ptr<Metric>> metrics_ GUARDED_BY(mutex_);
  std::unordered_map<uint64_t, Labels> labels_ GUARDED_BY(mutex_);
  std::unordered_map<const Metric*, uint64_t> reverse_ GUARDED_BY(mutex_);
};

template <typename T>
class CustomFamily final : public Family {
 public:
  CustomFamily(std::string name, std::string help, Labels constantLabels)
      : Family(T::kVarType, std::move(name), std::move(help), std::move(constantLabels)) {}

  // The metric of this label set; a second Add with the same labels starts it over.
  T& Add(const Labels& labels) { return static_cast<T&>(AddMetric(labels, &Make)); }

 private:
  static std::unique_ptr<Metric> Make() { return std::make_unique<T>(); }
};

enum class InsertBehavior { Merge = 0, Throw = 1, Append = 2 };

// Owns the families; collects them in registration order.
class Registry final : public Collectable {
 public:
  explicit Registry(InsertBehavior behavior = InsertBehavior::Merge) : behavior_(behavior) {}
  ~Registry() override;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Finds or creates the family. Throws std::invalid_argument with
  // "Family name already exists with different type", "Family name already exists",
  // "Invalid metric name" or "Invalid label name".
  template <typename T>
  CustomFamily<T>& Add(const std::string& name, const std::string& help, const Labels& constantLabels) {
    return static_cast<CustomFamily<T>&>(AddFamily(T::kVarType, name, help, constantLabels, &MakeFamily<T>));
  }

  std::vector<MetricFamily> Collect() override;
  std::vector<MetricFamily> Collect(const Labels& filter) override;

 private:
  using FamilyMaker = std::unique_ptr<Family> (*)(const std::string&, const std::string&, const Labels&);
  template <typename T>
  static std::unique_ptr<Family> MakeFamily(const std::string& name, const std::string& help,
                                            const Labels& constantLabels) {
    return std::make_unique<CustomFamily<T>>(name, help, constantLabels);
  }
  Family& AddFamily(VarType type, const std::string& name, const std::string& help,
                    const Labels& constantLabels, FamilyMaker make);

  const InsertBehavior behavior_;
  os::Mutex mutex_;
  std::vector<std::unique_ptr<Family>> families_ GUARDED_BY(mutex_);
};

}  // namespace metrics
