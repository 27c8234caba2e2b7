// The network settings of an open, from the stand-in file-access hook's Tamsic.ini ([vod]):
//   ca=FILE            a PEM file of roots trusted beside the system's (beside the ini unless
//                      the name says where)
//   connect_ms=N       the bound on connecting (at most and by default 5000)
//   first_bytes_ms=N   the bound on the first bytes of a reply and on every later wait for
//                      the next bytes (at most and by default 10000)
#pragma once

#include "net/http_client.h"

namespace net {

HttpSettings settingsOfTamsic();

} // namespace net
