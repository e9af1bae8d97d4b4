#include "platform/fmx/Messages.h"

#include <algorithm>

namespace fmx {

TMessageManager& TMessageManager::DefaultManager() {
  static TMessageManager manager;
  return manager;
}

int TMessageManager::SubscribeToMessage(const rtl::TClass& AMessageClass, TListener AListener) {
  FSubscriptions.push_back({&AMessageClass, ++FLastId, std::move(AListener)});
  return FLastId;
}

void TMessageManager::Unsubscribe(const rtl::TClass& AMessageClass, int AId) {
  std::erase_if(FSubscriptions, [&](const TSubscription& s) {
    return s.Id == AId && s.MessageClass == &AMessageClass;
  });
}

void TMessageManager::SendMessage(rtl::TObject* Sender, const TMessage& AMessage) {
  // Listeners may subscribe or unsubscribe while they run: walk by id, look each one up again.
  const rtl::TClass* cls = &AMessage.ClassType();
  std::vector<int> ids;
  for (const TSubscription& s : FSubscriptions)
    if (s.MessageClass == cls) ids.push_back(s.Id);
  for (int id : ids) {
    auto it = std::find_if(FSubscriptions.begin(), FSubscriptions.end(),
                           [id](const TSubscription& s) { return s.Id == id; });
    if (it == FSubscriptions.end()) continue;
    TListener listener = it->Listener;  // the subscription may go while it runs
    listener(Sender, AMessage);
  }
}

}  // namespace fmx
