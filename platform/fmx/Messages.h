#pragma once
// The message manager: listeners subscribe to a message class and receive every message of
// exactly that class sent through the manager. Used on the main thread only.
#include <functional>
#include <vector>

#include "platform/rtl/Object.h"

namespace fmx {

class TMessage : public rtl::TObject {
  QUV_CLASS(TMessage, rtl::TObject)
};

class TMessageManager {
 public:
  using TListener = std::function<void(rtl::TObject* Sender, const TMessage& AMessage)>;

  static TMessageManager& DefaultManager();

  // Returns the subscription's id (above 0).
  int SubscribeToMessage(const rtl::TClass& AMessageClass, TListener AListener);
  // A listener unsubscribed while a message is being sent is not called any more.
  void Unsubscribe(const rtl::TClass& AMessageClass, int AId);
  void SendMessage(rtl::TObject* Sender, const TMessage& AMessage);

 private:
  struct TSubscription {
    const rtl::TClass* MessageClass;
    int Id;
    TListener Listener;
  };
  std::vector<TSubscription> FSubscriptions;
  int FLastId = 0;
};

}  // namespace fmx
