/*
 * Events travel as shared pointers to a base class that knows only an integer id, and that id
 * stands in for the type. A sender creates a class tied to one id; a handler subscribed to that id
 * receives the base reference and gets the class back through EventCast. Each id must therefore
 * keep to one payload class, or the cast throws in the receiver.
 */
#pragma once
// Numbered events of the core and the listener, subscriber and sender interfaces.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace Sync {

// Ids from 110001 upwards belong to the core.
constexpr int EventIdDoVoidFunc = 110001;
constexpr int EventIdBrainStarted = 110002;
constexpr int EventIdBrainStopping = 110003;
constexpr int EventIdNewSecond = 110007;
constexpr int EventIdNewMinute = 110008;
constexpr int EventIdNewHour = 110009;

// Immutable once posted; shared by every holder.
class Event {
 public:
  explicit Event(int id) : _id(id) {}
  virtual ~Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  int GetId() const { return _id; }

 private:
  const int _id;
};

using EventPtr = std::shared_ptr<Event>;

// Fixes the id in the type as well as in the object, so code can name E::Id without having an
// event at hand.
template <int N>
class EventBase : public Event {
 public:
  static constexpr int Id = N;
  EventBase() : Event(N) {}
};

template <int N, typename T>
class EventData : public EventBase<N> {
 public:
  // Builds Data in place from the arguments: with std::string as T, the arguments 3 and 'x' give
  // "xxx".
  template <typename... Args>
  explicit EventData(Args&&... args) : Data(std::forward<Args>(args)...) {}
  T Data;
};

class DoVoidFuncEvent : public Event {
 public:
  static constexpr int Id = EventIdDoVoidFunc;
  explicit DoVoidFuncEvent(std::function<void()> func) : Event(Id), Func(std::move(func)) {}
  // Lives as long as the last EventPtr to the event, so whatever it captures by reference must
  // last until the call has run.
  std::function<void()> Func;
};

class NewSecondEvent : public Event {
 public:
  static constexpr int Id = EventIdNewSecond;
  NewSecondEvent(int minute, int second) : Event(Id), Minute(minute), Second(second) {}
  int Minute;
  int Second;
};

class NewMinuteEvent : public Event {
 public:
  static constexpr int Id = EventIdNewMinute;
  explicit NewMinuteEvent(int minute) : Event(Id), Minute(minute) {}
  int Minute;
};

class NewHourEvent : public Event {
 public:
  static constexpr int Id = EventIdNewHour;
  explicit NewHourEvent(int hour) : Event(Id), Hour(hour) {}
  int Hour;
};

// An event without payload.
inline EventPtr MakeEvent(int id) { return std::make_shared<Event>(id); }

// Checked downcast to the class a receiver expects for an id; a mismatch throws std::bad_cast.
template <typename E>
const E& EventCast(const Event& event) {
  return dynamic_cast<const E&>(event);
}

class IEventListener {
 public:
  virtual void OnEvent(const EventPtr& event) = 0;
  virtual ~IEventListener() = default;
};

struct SubscriptionHandle {
  int EventId = 0;
  uint64_t Number = 0;
};

using EventHandler = std::function<void(const Event&)>;

class IEventSubscribe {
 public:
  virtual SubscriptionHandle Subscribe(int eventId, EventHandler handler) = 0;
  virtual bool Unsubscribe(const SubscriptionHandle& handle) = 0;

 protected:
  // Protected and not virtual: an implementation cannot be deleted through this interface, only
  // through its own type or another base.
  ~IEventSubscribe() = default;
};

class IEventSender {
 public:
  virtual void SendEvent(const EventPtr& event) = 0;
  virtual void PostEvent(const EventPtr& event) = 0;

 protected:
  ~IEventSender() = default;
};

}  // namespace Sync
