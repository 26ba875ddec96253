#pragma once
// A message whose own members are written and read through its field table, D::Fields(), after
// those of its base.

#include "base/err_info.h"
#include "core/record_fields.h"
#include "json/value.h"
#include "json_transport/json_msg.h"

namespace Network::Corvane {

template <class D, class Base = JsonMsg>
class TabledMsg : public Base {
 public:
  using Base::Base;

  ErrInfo Serialize(JSON::Value& target) const override {
    ErrInfo base = Base::Serialize(target);
    if (!base.IsOk()) return base;
    D::Fields().Write(static_cast<const D&>(*this), target);
    return ERR_INFO_HERE("Network::Corvane::TabledMsg::Serialize");
  }

  ErrInfo Deserialize(const JSON::Value& source) override {
    ErrInfo base = Base::Deserialize(source);
    if (!base.IsOk()) return base;
    D::Fields().Read(source, static_cast<D&>(*this));
    return ERR_INFO_HERE("Network::Corvane::TabledMsg::Deserialize");
  }
};

}  // namespace Network::Corvane
