#pragma once
#include <optional>
#include <utility>

#include "base/err_info.h"

namespace cmn {

// Either a value (with a success ErrInfo) or an error (without a value).
template <class T>
class ValueOrErrInfoBase {
 public:
  ValueOrErrInfoBase(T value) : value_(std::move(value)) {}
  ValueOrErrInfoBase(ErrInfo error) : error_(std::move(error)) {}

  bool HasValue() const { return value_.has_value(); }
  bool IsOk() const { return value_.has_value() && error_.IsOk(); }
  T& GetValue() { return *value_; }
  const T& GetValue() const { return *value_; }
  ErrInfo& GetErrInfo() { return error_; }
  const ErrInfo& GetErrInfo() const { return error_; }

 private:
  std::optional<T> value_;
  ErrInfo error_;
};

}  // namespace cmn
