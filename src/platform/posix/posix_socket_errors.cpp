/*
 * Translates POSIX socket errors into Windows Sockets codes by a linear lookup in a pair table. It
 * also decides which errors end a stream connection for good, and reads a descriptor's pending
 * error through SO_ERROR. The socket classes read the pending error after a connect completes or a
 * hang-up, and pass it to the other two functions.
 */
#include "platform/posix/posix_socket_errors.h"

#include <sys/socket.h>

#include <cerrno>
#include <utility>

#include "platform/sockets.h"

namespace olma {
namespace {

// errno values that have a Windows Sockets counterpart (EAGAIN and EWOULDBLOCK are the
// same on Linux, as are EOPNOTSUPP and ENOTSUP).
constexpr std::pair<int, int> kErrnoToWsa[] = {
    {EINTR, 10004},        {EBADF, 10009},           {EACCES, 10013},
    {EPERM, 10013},        {EFAULT, 10014},          {EINVAL, 10022},
    {EMFILE, 10024},       {ENFILE, 10024},          {EAGAIN, 10035},
    {EINPROGRESS, 10036},  {EALREADY, 10037},        {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},   {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},       {ECONNABORTED, 10053},
    {ECONNRESET, 10054},   {ENOBUFS, 10055},         {ENOMEM, 10055},
    {EISCONN, 10056},      {ENOTCONN, 10057},        {EPIPE, 10058},
    {ESHUTDOWN, 10058},    {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061}, {ELOOP, 10062},           {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},    {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},
    {EUSERS, 10068},       {EDQUOT, 10069},          {ESTALE, 10070},
    {EREMOTE, 10071},
};

}  // namespace

int WsaErrorFromErrno(int error) {
  // The first matching pair wins, and several errno values share one code, as EMFILE and ENFILE
  // do.
  for (const auto& [errno_value, wsa] : kErrnoToWsa) {
    if (errno_value == error) return wsa;
  }
  // Anything else the calls can report is a wrong argument or state.
  return kWsaEinval;
}

bool BreaksStream(int error) {
  // Exactly four errno values count; any other, EPIPE included, returns false.
  return error == ECONNRESET || error == ECONNABORTED || error == ETIMEDOUT || error == ENETRESET;
}

int TakePendingError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  // If getsockopt itself fails, its own errno is returned in place of the pending error, so the
  // caller still gets a non-zero value.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

}  // namespace olma
