#pragma once
// The record format of the TCP handler and its components: one TQUVLoggerOutputInformation per
// record, back to back, with no frame. Integers and the time stamp go little-endian, a string
// as a big-endian 32-bit byte count followed by its UTF-8 bytes.
#include <cstdint>
#include <string_view>

#include "logging/QUVLoggingUtils.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketError.h"
#include "platform/rtl/Export.h"
#include "platform/rtl/Streams.h"

// A stream that does not hold records: a string too long or strings too long together, a level
// outside 0..7, an Outputs item that is no number. The reader is out of step, so its connection has to end.
class QUV_EXPORT EQUVLoggerTCPRecordError : public net::ESocketError {
  QUV_CLASS(EQUVLoggerTCPRecordError, net::ESocketError)
 public:
  using ESocketError::ESocketError;
};

// Told of the bytes a reader is about to take into the texts of the record it reads, before it
// takes them; it may shut the connection down instead, which ends the read.
class TQUVLoggerTCPRecordBudget {
 public:
  virtual ~TQUVLoggerTCPRecordBudget() = default;
  virtual void Hold(size_t ABytes) = 0;
};

// The codec; it keeps no state. Writers append to a record buffer, so that a whole record
// goes to the connection in one write and never interleaves with another thread's bytes.
class QUV_EXPORT TQUVLoggerTCPOutputInformationHandler {
 public:
  TQUVLoggerTCPOutputInformationHandler() = delete;

  // Most bytes of all the strings of one record together, and so of any one of them, on both
  // ends: a writer cuts the longest strings of a record that would pass it, each ending in
  // " [cut: <its length> bytes]", and a reader refuses a record that passes it.
  static constexpr size_t MaxRecordSize = 64 * 1024 * 1024;

  static void WriteInteger(rtl::TBytes& AHandler, int32_t AValue);
  static void WriteDouble(rtl::TBytes& AHandler, double AValue);
  static void WriteDatetime(rtl::TBytes& AHandler, double AValue);
  static void WriteString(rtl::TBytes& AHandler, std::string_view AValue);
  // Appends the bytes of one record.
  static void WriteOutputInformation(rtl::TBytes& AHandler,
                                     const TQUVLoggerOutputInformation& AOutputInformation);
  // Sends one record with a single write.
  static void WriteOutputInformation(net::TSocket& AHandler,
                                     const TQUVLoggerOutputInformation& AOutputInformation);

  // Each read blocks until its bytes have arrived; EConnectionClosed when the connection ends
  // first, EQUVLoggerTCPRecordError when the bytes are not a record.
  static int32_t ReadInteger(net::TSocket& AHandler);
  static double ReadDouble(net::TSocket& AHandler);
  static rtl::TDateTime ReadDateTime(net::TSocket& AHandler);
  // A count of zero or below is the empty string.
  static std::string ReadString(net::TSocket& AHandler);
  // Values and ValueNames come back empty and OutputParameters as the default: they do not
  // travel. ABudget, when given, is told of the texts' bytes as they arrive.
  static void ReadOutputInformation(net::TSocket& AHandler,
                                    TQUVLoggerOutputInformation& AOutputInformation,
                                    TQUVLoggerTCPRecordBudget* ABudget = nullptr);
  // Reads and checks one record like ReadOutputInformation but keeps none of its texts.
  static void SkipOutputInformation(net::TSocket& AHandler);
};
