#pragma once
// What a package shows to the programs and libraries that load it. The packages are compiled
// with every symbol hidden; QUV_EXPORT marks a class, function or variable of their public
// face, QUV_HIDDEN a member of an exported class that only the package itself calls.
#define QUV_EXPORT __attribute__((visibility("default")))
#define QUV_HIDDEN __attribute__((visibility("hidden")))
