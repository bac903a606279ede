/*
 * Decides what the browser view sends for a request: a refusal, the event stream or a built-in
 * asset. The constructor gives the server a callback into Answer, the hub whose frames it streams
 * and the text that opens each stream. Answer tests the host first, then method and body, then the
 * path, and the first test that settles the reply returns it. For an asset, the helpers read
 * Accept-Encoding to pick brotli, then gzip, then the plain bytes.
 */
#include "WebView.h"

#include "UserText.h"
#include "WebAssets.h"

#include <algorithm>
#include <cctype>

namespace Velomar
{
	namespace
	{
		// How soon a browser whose stream ended asks again.
		constexpr std::string_view Retry = "retry: 1000\n";

		std::string_view Trimmed(std::string_view Text)
		{
			// Text of blanks alone must return here, as substr throws when it starts at npos.
			const std::size_t First = Text.find_first_not_of(" \t");
			return First == std::string_view::npos ? std::string_view() : Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
		}

		bool SameCoding(std::string_view A, std::string_view B)
		{
			return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
				return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
			});
		}

		// Whether an Accept-Encoding header takes Coding: by its name or by "*", and not at q=0.
		bool Accepts(std::string_view AcceptEncoding, std::string_view Coding)
		{
			// A coding's own entry outranks "*" wherever it stands: "*, br;q=0" refuses br, so "*"
			// is only remembered until the list ends.
			bool bByAny = false;
			while (!AcceptEncoding.empty())
			{
				// Without a comma, npos is cut to the size, so the last item takes the rest and
				// the loop ends.
				const std::size_t Comma = std::min(AcceptEncoding.find(','), AcceptEncoding.size());
				const std::string_view Item = AcceptEncoding.substr(0, Comma);
				AcceptEncoding.remove_prefix(std::min(Comma + 1, AcceptEncoding.size()));
				const std::size_t Semicolon = std::min(Item.find(';'), Item.size());
				const std::string_view Name = Trimmed(Item.substr(0, Semicolon));
				const std::string_view Weight = Trimmed(Item.substr(std::min(Semicolon + 1, Item.size())));
				// "q=0", "q=0.0", "q=0.000" refuse; any other weight accepts.
				const bool bRefused = (Weight.starts_with("q=0") || Weight.starts_with("Q=0"))
					&& Weight.find_first_not_of("0.", 2) == std::string_view::npos;
				if (SameCoding(Name, Coding))
				{
					return !bRefused;
				}
				bByAny = bByAny || (Name == "*" && !bRefused);
			}
			return bByAny;
		}

		struct FEncoded
		{
			std::string_view Bytes;
			std::string_view Coding; // empty: as the file is
		};

		// The smallest form of an asset the browser takes.
		FEncoded Encoded(const FWebAsset& Asset, std::string_view AcceptEncoding)
		{
			if (Accepts(AcceptEncoding, "br"))
			{
				return {Asset.Brotli, "br"};
			}
			if (Accepts(AcceptEncoding, "gzip"))
			{
				return {Asset.Gzip, "gzip"};
			}
			return {Asset.Bytes, {}};
		}
	}

	// Members are built in the header's order, so Hub and Hosts exist before the server can call
	// Answer. RigMessage must hold no line break, which would end its data field early.
	FWebView::FWebView(const FEndpoint& Address, const std::string& RigMessage, std::vector<std::string> AllowedHosts, FWebViewTimes Times)
		: Hosts(std::move(AllowedHosts))
		, Server(
			  Address, [this](const FRequestHead& Head) { return Answer(Head); }, Hub, std::string(Retry) + "event: rig\ndata: " + RigMessage + "\n\n",
			  Times)
	{
	}

	FAnswer FWebView::Answer(const FRequestHead& Head) const
	{
		if (!Hosts.Allows(Head.Host))
		{
			const std::string Name = Printable(std::string(FHostFilter::NameOf(*Head.Host)));
			return Told(403, "velomar-monitor: the browser view answers to its address or localhost, not to '" + Name
					+ "': open it by address, or start the monitor with --allow-host " + Name + "\n");
		}
		// A GET with a body gets 413, a POST without one 405.
		if (Head.bBody || (Head.Method != "GET" && Head.Method != "HEAD"))
		{
			// The body is left unread: the connection closes instead.
			return Told(Head.bBody ? 413 : 405, "velomar-monitor: the browser view only answers GET, without a body\n");
		}
		if (Head.Path == "/events")
		{
			FAnswer Stream;
			Stream.ContentType = "text/event-stream";
			Stream.bStream = true;
			return Stream;
		}
		const auto Assets = WebAssets();
		const auto Asset = std::find_if(Assets.begin(), Assets.end(), [&](const FWebAsset& Each) { return Each.Path == Head.Path; });
		if (Asset == Assets.end())
		{
			return Told(404, "velomar-monitor: nothing at " + Printable(std::string(Head.Path)) + "; the view is at /\n");
		}
		const FEncoded Chosen = Encoded(*Asset, Head.AcceptEncoding);
		FAnswer Found;
		Found.ContentType = std::string(Asset->ContentType) + "; charset=utf-8";
		// Sent with the plain bytes too, so that a cache keeps the codings apart.
		Found.Headers = {{"Vary", "Accept-Encoding"}};
		Found.Bytes = Chosen.Bytes;
		if (!Chosen.Coding.empty())
		{
			Found.Headers.emplace_back("Content-Encoding", Chosen.Coding);
		}
		return Found;
	}
}
