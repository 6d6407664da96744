// Opening the TCP connection of a network line before the program starts:
// waiting for one caller on a listening socket, or connecting out.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace host {

// Listens on address:port, calls onListening with the port it got (port 0
// asks for any free one), accepts one caller and closes the listening
// socket. Returns the caller's descriptor, or -1 with the reason in error.
int ListenForOneCaller(const std::string& address, uint16_t port,
                       const std::function<void(uint16_t port)>& onListening, std::string& error);

// Connects to host:port. Returns the descriptor, or -1 with the reason.
int ConnectTcp(const std::string& hostName, uint16_t port, std::string& error);

}  // namespace host
