/*
 * Turns Windows Sockets error codes into text for the trace. One table gives a short description
 * of each listed code. The other gives a longer explanation of what the code means for a failed
 * send. Both tables are fixed arrays searched from front to back, and neither lookup allocates
 * anything except the returned std::string.
 */
#include "net/winsock_error_text.h"

#include <utility>

namespace olma {
namespace {

// Code 0 is listed as well, so a call with no error still gets a text instead of the not-found
// line.
constexpr std::pair<int, std::string_view> kErrorTexts[] = {
    {0, "No Error"},
    {10004, "Interrupted system call."},
    {10009, "Bad file number."},
    {10013, "Permission Denied."},
    {10014, "Bad Address."},
    {10022, "Invalid Argument."},
    {10024, "Too many open files."},
    {10035, "Operation would block."},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on nonsocket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Protocol not available."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported on socket."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Can't assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable."},
    {10052, "Network dropped connection."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Can't send after socket shutdown."},
    {10059, "Too many references: can't splice."},
    {10060, "Connection timed out."},
    {10061, "Connection refused."},
    {10062, "Too many levels of symbolic links."},
    {10063, "File name too long."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10066, "Directory not empty."},
    {10067, "Too many processes."},
    {10068, "Too many users."},
    {10069, "Disk quota exceeded."},
    {10070, "Stale NFS file handle."},
    {10071, "Too many levels of remote in path."},
    {10091, "Network subsystem is unusable."},
    {10092, "Winsock DLL cannot support this application."},
    {10093, "Winsock not initialized."},
    {10101, "Disconnect."},
    {11001, "Host not found."},
    {11002, "Nonauthoritative host not found."},
    {11003, "Nonrecoverable error."},
    {11004, "Valid name, no data record of requested type."},
};

// Only codes that carry a meaning for a send are listed, and they are in no numeric order.
// SendErrorExplanation returns nothing for any other code.
constexpr std::pair<int, std::string_view> kSendErrorExplanations[] = {
    {10093, "A successful WSAStartup() must occur before using this API."},
    {10050, "The network subsystem has failed."},
    {10013, "The requested address is a broadcast address, but the appropriate flag was not set."},
    {10004, "A blocking WinSock 1.1 call was canceled via WSACancelBlockingCall()."},
    {10036,
     "A blocking WinSock 1.1 call is in progress, or the service provider is still processing a "
     "callback function."},
    {10014,
     "The lpBuffers, lpNumberOfBytesSent, lpOverlapped, lpCompletionRoutine argument is not "
     "totally contained in a valid part of the user address space."},
    {10052,
     "The connection has been broken due to 'keep - alive' activity detecting a failure while the "
     "operation was in progress."},
    {10055, "The WinSock provider reports a buffer deadlock."},
    {10057, "The socket is not connected."},
    {10038, "The descriptor is not a socket."},
    {10045,
     "MSG_OOB was specified, but the socket is not stream style such as type SOCK_STREAM, "
     "out-of-band data is not supported in the communication domain associated with this socket, "
     "MSG_PARTIAL is not supported, or the socket is unidirectional and supports only receive "
     "operations."},
    {10058,
     "The socket has been shutdown; it is not possible to WSASend() on a socket after shutdown() "
     "has been invoked with how set to SD_SEND or SD_BOTH."},
    {10035,
     "Overlapped sockets: There are too many outstanding overlapped I/O requests. Non-overlapped "
     "sockets: The socket is marked as non-blocking and the send operation cannot be completed "
     "immediately."},
    {10040,
     "The socket is message-oriented, and the message is larger than the maximum supported by the "
     "underlying transport."},
    {10022,
     "The socket has not been bound with bind(), or the socket is not created with the overlapped "
     "flag."},
    {10053, "The virtual circuit was aborted due to timeout or other failure."},
    {10054, "The virtual circuit was reset by the remote side."},
};

}  // namespace

std::string WinsockErrorText(int code) {
  // This is a linear search over every entry; the first entry with the code wins.
  for (const auto& [listed, text] : kErrorTexts) {
    if (listed == code) return std::string(text);
  }
  // No space separates the words from the code: 12345 gives "Error not found12345".
  return "Error not found" + std::to_string(code);
}

// The returned view points at a string literal in the table, so it stays valid after the call.
std::optional<std::string_view> SendErrorExplanation(int code) {
  for (const auto& [listed, text] : kSendErrorExplanations) {
    if (listed == code) return text;
  }
  // An empty optional lets the caller leave out the explanation line.
  return std::nullopt;
}

}  // namespace olma
