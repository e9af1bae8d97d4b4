// A host program, linked to LogCorePkg as a user's program is: it registers its own types,
// one line per member, and checks that the library's walk finds them. Exits 0 when every
// entry is as expected.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "logging/QUVLoggingCore.h"

namespace {

// Registered as a record in main, so the walk descends into City and Zip as members of Address.
struct TAddress {
  std::string City = "Lyon";
  int Zip = 69001;
};

}  // namespace

QUV_RECORD(TAddress)

namespace {

class TCustomer : public rtl::TObject {
  QUV_CLASS(TCustomer, rtl::TObject)
 public:
  std::string Name = "Ada";
  TAddress Address;
};

class TOrder : public rtl::TObject {
  QUV_CLASS(TOrder, rtl::TObject)
 public:
  int Number = 42;
  // Set to a customer in main; the walk follows the pointer and lists the customer's members under
  // 0.1.
  TCustomer* Customer = nullptr;
  std::vector<int> Quantities{3, 1};
};

// Keeps "id name indent" of every entry.
class TJournal : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TJournal, TQUVLoggerBaseOutputHandler)
 public:
  std::vector<std::string> Lines;

 protected:
  // An entry without names gives an empty name, as in the root "0  0" and each vector element.
  void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) override {
    Lines.push_back(AOutputInformation.ID + " " +
                    (AOutputInformation.ValueNames.empty() ? "" : AOutputInformation.ValueNames[0]) + " " +
                    std::to_string(AOutputInformation.Indent));
  }
};

}  // namespace

int main() {
  // Registration comes before the Info call at 532, so the walk sees these member names in this
  // order.
  rtti::RegisterRecord<TAddress>("TAddress").Field("City", &TAddress::City).Field("Zip", &TAddress::Zip);
  rtti::RegisterClass<TCustomer>().Property("Name", &TCustomer::Name).Property("Address", &TCustomer::Address);
  rtti::RegisterClass<TOrder>()
      .Property("Number", &TOrder::Number)
      .Property("Customer", &TOrder::Customer)
      .Property("Quantities", &TOrder::Quantities);

  TCustomer customer;
  TOrder order;
  order.Customer = &customer;
  TJournal journal;
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  logger.RegisterOutputHandler(&journal);
  logger.Info(&order);
  logger.UnregisterAllOutputHandlers();

  const std::vector<std::string> expected = {
      "0  0",          "0.0 Number 1",   "0.1 Customer 1",   "0.1.0 Name 2", "0.1.1 Address 2",
      "0.1.1.0 City 3", "0.1.1.1 Zip 3", "0.2 Quantities 1", "0.2.0  2",     "0.2.1  2"};
  int failed = 0;
  // Runs to the longer list and shows the shorter side as "(none)", so missing and extra entries
  // both count as failures.
  for (size_t i = 0; i < std::max(expected.size(), journal.Lines.size()); ++i) {
    const std::string got = i < journal.Lines.size() ? journal.Lines[i] : "(none)";
    const std::string want = i < expected.size() ? expected[i] : "(none)";
    if (got != want) {
      std::printf("entry %zu: got '%s', expected '%s'\n", i, got.c_str(), want.c_str());
      ++failed;
    }
  }
  // The whole check counts as one test, so it prints either 1 passed or 1 failed.
  std::printf("%d passed, %d failed\n", failed ? 0 : 1, failed ? 1 : 0);
  return failed ? 1 : 0;
}
