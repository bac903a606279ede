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

	// How long the view waits on its clients; the defaults are the monitor's.
	struct FWebViewTimes
	{
		// For a connection to send its request's header. A browser sends it at once, unless its
		// machine is busy: a browser starved of its cores was seen to take over 2 s.
		std::chrono::milliseconds HeaderDeadline = std::chrono::seconds(20);
		// For a connection that is no event stream to stay open once its request's header came
		// whole: the answer, however slow the network, and a kept-alive wait after it.
		std::chrono::milliseconds ConnectionDeadline = std::chrono::seconds(10);
		// For each read from a client, the first too. Longer than a browser keeps a connection it
		// opened ahead and never used (Chromium: 10 s), so that the view never closes one just as
		// the browser sends on it; a client that trickles is dropped sooner, at HeaderDeadline.
		std::chrono::milliseconds ReadTimeout = std::chrono::seconds(30);
		// For each write to a client: a browser that stopped reading holds its worker no longer.
		std::chrono::milliseconds WriteTimeout = std::chrono::seconds(1);
		// For a stop to let each stream finish its frame and end with its closing chunk, before
		// it cuts every connection off.
		std::chrono::milliseconds StopGrace = std::chrono::milliseconds(700);
	};

	class FWebView
	{
	public:
		// Serves on Address (port 0: any free port); throws FUserError when it cannot. A request
		// is answered only when its Host is an address, localhost, or one of AllowedHosts: a page
		// of another site cannot reach the view through a name it points here.
		FWebView(const FEndpoint& Address, std::string RigMessage, std::vector<std::string> AllowedHosts = {}, FWebViewTimes Times = {});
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
		// Closes a connection whose request has not come whole within its header deadline, and
		// any but an event stream once it is older than its connection deadline, so that a client
		// sending its request a byte at a time holds no worker for long. A connection's time
		// counts from when nothing it sent is left waiting for a worker.
		void WatchConnections();
		// Ends every connection at once, whatever its client does.
		void CloseConnections() const;

		FFrameHub Hub;
		const FWebViewTimes Times;
		const std::string Rig;
		const std::vector<std::string> AllowedHosts;
		std::unique_ptr<httplib::Server> Server;
		FEndpoint Bound;
		int Listening = -1; // the server's listening socket
		std::thread Listener;
		int Streams = 0;		// guarded by StreamsMutex
		bool bStopping = false; // guarded by StreamsMutex
		// The client ports of the open event streams, which may last as long as they like, and
		// of the connections whose request has come whole.
		std::vector<int> StreamPorts; // guarded by StreamsMutex
		mutable std::vector<int> HeardPorts; // guarded by StreamsMutex
		mutable std::mutex StreamsMutex;
		std::condition_variable StreamEnded;
		std::thread Watcher;
	};
}
