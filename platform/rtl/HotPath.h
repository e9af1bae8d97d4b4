#pragma once
// QUV_HOT_PATH marks the functions every log entry runs. The compiler keeps them together in
// the library's code, so that an entry touches a few code pages instead of dozens; after a
// system call, as a file handler makes for every line, that is measurably cheaper.
#if defined(__GNUC__)
#define QUV_HOT_PATH __attribute__((hot))
#else
#define QUV_HOT_PATH
#endif
