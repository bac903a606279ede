// The monitor's view in the browser: one page, its scripts, and a Server-Sent Events stream
// of frames. The receiver only ever hands over its latest frame; each browser is sent the
// newest frame when it is ready for one, so a slow browser misses frames, never datagrams.
#pragma once

#include "FrameHub.h"
#include "HostFilter.h"
#include "WebServer.h"

#include <string>
#include <vector>

namespace Velomar
{
	class FWebView
	{
	public:
		// Serves on Address (port 0: any free port); throws FUserError when it cannot. A request
		// is answered only when its Host is an address, localhost, or one of AllowedHosts: a page
		// of another site cannot reach the view through a name it points here.
		FWebView(const FEndpoint& Address, const std::string& RigMessage, std::vector<std::string> AllowedHosts = {}, FWebViewTimes Times = {});

		FEndpoint LocalEndpoint() const { return Server.LocalEndpoint(); }
		void Publish(std::string Frame)
		{
			Hub.Publish(std::move(Frame));
			Server.FrameReady();
		}

		static constexpr int MostStreams = FWebServer::MostStreams;

	private:
		// What the server sends for a request: refusals, the page's files, the stream.
		FAnswer Answer(const FRequestHead& Head) const;

		FFrameHub Hub;
		const FHostFilter Hosts;
		// Last: it stops, and no longer asks for an answer, before the rest goes.
		FWebServer Server;
	};
}
