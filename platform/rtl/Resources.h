#pragma once
// Embedded resources: files that the build embeds (see quv_embed_resources in
// cmake/QUVResources.cmake) are found here by name, as the platform's RCDATA resources are.
// Names are upper-cased file names without their last extension, looked up ignoring ASCII case.
// Every library and program registers its own table when it is loaded and withdraws it when it
// is unloaded; all of them are searched as one, the first registration of a name winning. The
// libraries that carry a copy of this static library share one table, because the dynamic
// linker binds every copy's calls to the first definition (default visibility).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Streams.h"

namespace rtl {

struct TResourceEntry {
  const char* Name;  // upper case
  const uint8_t* Data;
  size_t Size;

  std::span<const uint8_t> Bytes() const { return {Data, Size}; }
};

// The resource of that name, or nullptr when there is none.
const TResourceEntry* FindRCData(std::string_view AName);
// Names of every registered resource, sorted.
std::vector<std::string> ResourceNames();

// A read-only stream over one resource's bytes.
class TResourceStream : public TCustomMemoryStream {
  QUV_CLASS(TResourceStream, TCustomMemoryStream)
 public:
  // Raises EResNotFound "Resource <name> not found".
  explicit TResourceStream(std::string_view AName);

  // Raises EStreamError "Can't write to a read-only resource stream".
  int64_t Write(const void* Buffer, int64_t Count) override;
  void SetSize(int64_t ASize) override;  // raises as Write
  const uint8_t* Memory() const { return FEntry->Data; }

 protected:
  std::span<const uint8_t> Content() const override { return FEntry->Bytes(); }

 private:
  const TResourceEntry* FEntry;
};

// A stream over the resource, or nullptr when there is none; the caller owns it.
std::unique_ptr<TResourceStream> GetResourceStream(std::string_view AName);

// Made by the generated code of each embedding target: registers its entries for as long as
// the object lives.
class TResourceRegistration {
 public:
  TResourceRegistration(const TResourceEntry* AEntries, size_t ACount);
  ~TResourceRegistration();
  TResourceRegistration(const TResourceRegistration&) = delete;
  TResourceRegistration& operator=(const TResourceRegistration&) = delete;

 private:
  const TResourceEntry* FEntries;
  size_t FCount;
};

}  // namespace rtl
