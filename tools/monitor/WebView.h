// The monitor's view in the browser: one page, its scripts, and a Server-Sent Events stream
// of frames. The receiver only ever hands over its latest frame; each browser is sent the
// newest frame when it is ready for one, so a slow browser misses frames, never datagrams.
#pragma once

#include "UdpReceiver.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib
{
	class Server;
	struct Request;
	struct Response;
}

namespace Velomar
{
	// The latest frame and who is waiting for it.
	class FFrameHub
	{
	public:
		void Publish(std::string Frame);
		// The newest frame after the one numbered Seen (updating Seen), an empty text when none
		// came within Timeout, or nothing once the hub is closed.
		std::optional<std::string> Next(std::uint64_t& Seen, std::chrono::milliseconds Timeout);
		void Close();

	private:
		std::mutex Mutex;
		std::condition_variable Changed;
		std::string Frame;
		std::uint64_t Number = 0;
		bool bClosed = false;
	};

	class FWebView
	{
	public:
		// Serves on Address (port 0: any free port); throws FUserError when it cannot. A request
		// is answered only when its Host is an address, localhost, or one of AllowedHosts: a page
		// of another site cannot reach the view through a name it points here.
		FWebView(const FEndpoint& Address, std::string RigMessage, std::vector<std::string> AllowedHosts = {});
		// Closes every stream and stops the server.
		~FWebView();
		FWebView(const FWebView&) = delete;
		FWebView& operator=(const FWebView&) = delete;

		FEndpoint LocalEndpoint() const { return Bound; }
		void Publish(std::string Frame) { Hub.Publish(std::move(Frame)); }

		// Browsers that may watch at once; one more is told to close one.
		static constexpr int MostStreams = 16;

	private:
		void AddRoutes();
		// Refuses, unread, a request from another site's name or one that carries a body.
		bool Refused(const httplib::Request& Request, httplib::Response& Response) const;

		FFrameHub Hub;
		const std::string Rig;
		const std::vector<std::string> AllowedHosts;
		std::unique_ptr<httplib::Server> Server;
		FEndpoint Bound;
		std::thread Listener;
		int Streams = 0;		// guarded by StreamsMutex
		bool bStopping = false; // guarded by StreamsMutex
		std::mutex StreamsMutex;
		std::condition_variable StreamEnded;
	};
}
