// The browser view's HTTP server: every connection, its deadlines and its bounds, and the
// event streams that carry the hub's frames. What a request is answered with is the router's.
// Boost.Asio and Boost.Beast stay inside WebServer.cpp: they cost every file that includes them
// seconds to compile.
#pragma once

#include "FrameHub.h"
#include "UdpReceiver.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Velomar
{
	// How long the view waits on its clients; the defaults are the monitor's.
	struct FWebViewTimes
	{
		// For a connection to send its request's first byte. Longer than a browser keeps a
		// connection it opened ahead and never used (Chromium: 10 s), so that the view never
		// closes one just as the browser sends on it.
		std::chrono::milliseconds FirstByteWait = std::chrono::seconds(30);
		// From a request's first byte to its header's end, however it trickles.
		std::chrono::milliseconds HeaderDeadline = std::chrono::seconds(2);
		// For an answer that is no event stream to go out once its request's header came whole.
		std::chrono::milliseconds ConnectionDeadline = std::chrono::seconds(10);
		// For each piece of an event stream to leave: a browser that stopped reading is dropped.
		std::chrono::milliseconds WriteTimeout = std::chrono::seconds(1);
		// For a stop to let each stream finish its frame and end with its closing chunk, before
		// it cuts every connection off.
		std::chrono::milliseconds StopGrace = std::chrono::milliseconds(300);
	};

	// What a request's header says that its answer depends on.
	struct FRequestHead
	{
		std::string_view Method;
		std::string_view Path; // without its query
		std::optional<std::string_view> Host;
		std::string_view AcceptEncoding;
		bool bBody = false; // it announces a body (which is never read)
	};

	struct FAnswer
	{
		int Status = 200;
		std::string ContentType = "text/plain; charset=utf-8";
		std::vector<std::pair<std::string_view, std::string_view>> Headers;
		// Bytes that outlive the server (a built-in asset), else Text.
		std::string_view Bytes;
		std::string Text;
		// The event stream: the server sends its introduction and then the hub's frames.
		bool bStream = false;
	};

	// A plain text answer: an error page.
	inline FAnswer Told(int Status, std::string Text)
	{
		FAnswer Answer;
		Answer.Status = Status;
		Answer.Text = std::move(Text);
		return Answer;
	}

	class FWebServer
	{
	public:
		using FRouter = std::function<FAnswer(const FRequestHead&)>;

		// Serves on Address (port 0: any free port); throws FUserError when it cannot. Each
		// stream starts with Intro, then carries Hub's frames.
		FWebServer(const FEndpoint& Address, FRouter Router, const FFrameHub& Hub, std::string Intro, FWebViewTimes Times);
		// Ends every stream, within the stop's grace, and every other connection at once.
		~FWebServer();
		FWebServer(const FWebServer&) = delete;
		FWebServer& operator=(const FWebServer&) = delete;

		FEndpoint LocalEndpoint() const { return Bound; }
		// The hub has a new frame; from any thread, and never waits.
		void FrameReady();

		// Browsers that may watch at once; one more is told to close one.
		static constexpr int MostStreams = 16;
		// Connections one address may hold: at that many, its oldest one that is no stream makes room.
		static constexpr int MostPerAddress = 32;

		// Its connections, streams and thread, in WebServer.cpp.
		class FImpl;

	private:
		std::unique_ptr<FImpl> Impl;
		FEndpoint Bound;
	};
}
