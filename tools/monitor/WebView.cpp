#include "WebView.h"

#include "UserText.h"
#include "WebAssets.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>

namespace Velomar
{
	namespace
	{
		// A browser with nothing new is sent a comment this often, which also finds browsers
		// that have gone away.
		constexpr std::chrono::milliseconds KeepAlive{1000};
		// How soon a browser whose stream ended asks again.
		constexpr std::string_view Retry = "retry: 1000\n";

		std::string Event(std::string_view Name, std::string_view Data)
		{
			return "event: " + std::string(Name) + "\ndata: " + std::string(Data) + "\n\n";
		}

		// The name of a Host header without its port: "[::1]:8080" is "[::1]".
		std::string HostName(const std::string& Host)
		{
			if (!Host.empty() && Host.front() == '[')
			{
				return Host.substr(0, Host.find(']') + 1);
			}
			return Host.substr(0, Host.find(':'));
		}

		// An address written out cannot be pointed elsewhere by a name's owner, as a name can.
		bool IsAddressOrLocalhost(const std::string& Name)
		{
			in_addr Address{};
			in6_addr Address6{};
			const bool bBracketed = Name.size() > 2 && Name.front() == '[' && Name.back() == ']';
			return Name == "localhost" || ::inet_pton(AF_INET, Name.c_str(), &Address) == 1
				|| (bBracketed && ::inet_pton(AF_INET6, Name.substr(1, Name.size() - 2).c_str(), &Address6) == 1);
		}

		struct FConnection
		{
			int Descriptor;
			ino_t Inode; // tells a descriptor used again for another connection apart
			int ClientPort;
			// Bytes it sent wait unread: it waits for a worker, or one is reading it right now.
			bool bUnread;
		};

		// The connections this process accepted on Bound. cpp-httplib keeps its sockets to
		// itself, so they are found among the process's own descriptors.
		std::vector<FConnection> AcceptedConnections(const FEndpoint& Bound)
		{
			std::vector<FConnection> Found;
			std::error_code Error;
			for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator("/proc/self/fd", Error))
			{
				int Descriptor = -1;
				const std::string Name = Entry.path().filename().string();
				if (std::from_chars(Name.data(), Name.data() + Name.size(), Descriptor).ec != std::errc())
				{
					continue;
				}
				int Type = 0;
				int Listening = 1;
				socklen_t Length = sizeof(int);
				sockaddr_in Local{};
				sockaddr_in Peer{};
				socklen_t LocalLength = sizeof(Local);
				socklen_t PeerLength = sizeof(Peer);
				struct stat Status{};
				if (::getsockopt(Descriptor, SOL_SOCKET, SO_TYPE, &Type, &Length) == 0 && Type == SOCK_STREAM
					&& ::getsockopt(Descriptor, SOL_SOCKET, SO_ACCEPTCONN, &Listening, &Length) == 0 && Listening == 0
					&& ::getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Local), &LocalLength) == 0 && Local.sin_family == AF_INET
					&& ntohs(Local.sin_port) == Bound.Port && ::getpeername(Descriptor, reinterpret_cast<sockaddr*>(&Peer), &PeerLength) == 0
					&& ::fstat(Descriptor, &Status) == 0)
				{
					int Unread = 0;
					::ioctl(Descriptor, FIONREAD, &Unread);
					Found.push_back(FConnection{Descriptor, Status.st_ino, ntohs(Peer.sin_port), Unread > 0});
				}
			}
			return Found;
		}

		std::string_view Trimmed(std::string_view Text)
		{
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
			bool bByAny = false;
			while (!AcceptEncoding.empty())
			{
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

		// What one stream has sent, shared by the copies httplib makes of its provider.
		struct FStream
		{
			std::uint64_t Seen = 0;
			bool bIntroduced = false;
		};
	}

	void FFrameHub::Publish(std::string NewFrame)
	{
		{
			const std::lock_guard Lock(Mutex);
			Frame = std::move(NewFrame);
			++Number;
		}
		Changed.notify_all();
	}

	std::optional<std::string> FFrameHub::Next(std::uint64_t& Seen, std::chrono::milliseconds Timeout)
	{
		std::unique_lock Lock(Mutex);
		Changed.wait_for(Lock, Timeout, [&] { return bClosed || Number != Seen; });
		if (bClosed)
		{
			return std::nullopt;
		}
		if (Number == Seen)
		{
			return std::string();
		}
		Seen = Number;
		return Frame;
	}

	void FFrameHub::Close()
	{
		{
			const std::lock_guard Lock(Mutex);
			bClosed = true;
		}
		Changed.notify_all();
	}

	FWebView::FWebView(const FEndpoint& Address, std::string RigMessage, std::vector<std::string> InAllowedHosts, FWebViewTimes InTimes)
		: Times(InTimes)
		, Rig(std::move(RigMessage))
		, AllowedHosts(std::move(InAllowedHosts))
		, Server(std::make_unique<httplib::Server>())
	{
		// Every stream holds a worker; a few more serve the page while they are open.
		Server->new_task_queue = [] { return new httplib::ThreadPool(MostStreams + 4); };
		// One request per connection: a kept-alive connection holds its worker while it waits
		// for the next request, and 200 browsers would then wait on 20 workers for seconds.
		// A new connection on the machine or its network costs far less.
		Server->set_keep_alive_max_count(1);
		// The library waits this long for a connection's first request too, before any read: a
		// browser on a busy machine was seen to send more than a second after connecting, and
		// the connection closed unanswered.
		Server->set_keep_alive_timeout(std::max<time_t>(1, std::chrono::ceil<std::chrono::seconds>(Times.ReadTimeout).count()));
		Server->set_write_timeout(Times.WriteTimeout);
		Server->set_read_timeout(Times.ReadTimeout);
		Server->set_payload_max_length(0);
		Server->set_pre_routing_handler([this](const httplib::Request& Request, httplib::Response& Response) {
			return Refused(Request, Response) ? httplib::Server::HandlerResponse::Handled : httplib::Server::HandlerResponse::Unhandled;
		});
		// On every answer, the error pages and the stream too: a browser neither guesses a type
		// nor loads anything from elsewhere.
		Server->set_default_headers({{"X-Content-Type-Options", "nosniff"},
			{"Content-Security-Policy", "default-src 'self'; img-src 'self' data:"}});
		// A second monitor on the same port must fail, not share it.
		Server->set_socket_options([this](socket_t Socket) {
			const int Yes = 1;
			::setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &Yes, sizeof(Yes));
			Listening = Socket;
		});
		AddRoutes();
		const int Port = Address.Port != 0 ? (Server->bind_to_port(Address.Address, Address.Port) ? Address.Port : -1)
											 : Server->bind_to_any_port(Address.Address);
		if (Port <= 0)
		{
			throw FUserError("cannot serve the browser view on " + Address.ToString()
				+ ": the port is in use or the address is not one of this machine's; pick another with --http");
		}
		Bound = FEndpoint{Address.Address, static_cast<std::uint16_t>(Port)};
		// The library listens with a backlog of 5: a page's burst of connections from a few
		// browsers would overflow it, and each connection dropped waits a second to try again.
		::listen(Listening, SOMAXCONN);
		Listener = std::thread([this] { Server->listen_after_bind(); });
		// stop() does nothing until the server runs, so the destructor must not come sooner.
		while (!Server->is_running())
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		Watcher = std::thread([this] { WatchConnections(); });
	}

	void FWebView::WatchConnections()
	{
		const auto Has = [](const std::vector<int>& Ports, int Port) { return std::find(Ports.begin(), Ports.end(), Port) != Ports.end(); };
		std::map<ino_t, std::chrono::steady_clock::time_point> FirstSeen;
		std::map<ino_t, std::chrono::steady_clock::time_point> FirstHeard;
		std::unique_lock Lock(StreamsMutex);
		while (!bStopping)
		{
			// The ports as they stand when the scan starts; a request heard during it counts next time.
			const std::vector<int> Streaming = StreamPorts;
			const std::vector<int> Heard = HeardPorts;
			Lock.unlock();
			const auto Now = std::chrono::steady_clock::now();
			std::map<ino_t, std::chrono::steady_clock::time_point> StillOpen;
			std::map<ino_t, std::chrono::steady_clock::time_point> StillHeard;
			std::vector<int> OpenPorts;
			for (const FConnection& Connection : AcceptedConnections(Bound))
			{
				OpenPorts.push_back(Connection.ClientPort);
				// A connection's clock starts the first time nothing it sent waits to be read: a
				// request queued behind busy workers is not held against its sender.
				const auto Seen = FirstSeen.find(Connection.Inode);
				if (Seen == FirstSeen.end() && Connection.bUnread)
				{
					continue;
				}
				const auto Since = Seen == FirstSeen.end() ? Now : Seen->second;
				StillOpen.emplace(Connection.Inode, Since);
				// Once its header has come whole, a connection's time counts from then: a browser
				// may send on a connection it opened well before.
				const bool bHeard = Has(Heard, Connection.ClientPort);
				const auto HeardBefore = FirstHeard.find(Connection.Inode);
				const auto HeardSince = HeardBefore == FirstHeard.end() ? Now : HeardBefore->second;
				if (bHeard)
				{
					StillHeard.emplace(Connection.Inode, HeardSince);
				}
				const bool bOverdue = bHeard ? Now - HeardSince > Times.ConnectionDeadline : Now - Since > Times.HeaderDeadline;
				if (!Has(Streaming, Connection.ClientPort) && bOverdue)
				{
					// Its worker's read or write returns at once, and it closes the connection.
					::shutdown(Connection.Descriptor, SHUT_RDWR);
				}
			}
			FirstSeen = std::move(StillOpen);
			FirstHeard = std::move(StillHeard);
			Lock.lock();
			// Only ports heard before the scan can be known closed: a newer one's connection
			// may have come after the descriptors were listed.
			std::erase_if(HeardPorts, [&](int Port) { return Has(Heard, Port) && !Has(OpenPorts, Port); });
			StreamEnded.wait_for(Lock, std::chrono::milliseconds(250), [this] { return bStopping; });
		}
	}

	void FWebView::CloseConnections() const
	{
		for (const FConnection& Connection : AcceptedConnections(Bound))
		{
			::shutdown(Connection.Descriptor, SHUT_RDWR);
		}
	}

	FWebView::~FWebView()
	{
		// From here on a request that still gets through (a browser's retry on a kept-alive
		// connection, say) is answered whole: httplib would send its headers and no body.
		{
			const std::lock_guard Lock(StreamsMutex);
			bStopping = true;
		}
		StreamEnded.notify_all();
		Watcher.join();
		Hub.Close();
		// Each stream ends with its closing chunk before the server stops: a stop in between
		// cuts a stream off mid-message. A stream stuck on a browser that stopped reading is
		// cut off once the grace is over, so that the whole stop takes hardly longer.
		{
			std::unique_lock Lock(StreamsMutex);
			StreamEnded.wait_for(Lock, Times.StopGrace, [this] { return Streams == 0; });
		}
		Server->stop();
		// Whatever a client does, sends a byte a second or reads nothing, its worker's read or
		// write returns now, and the workers can be joined.
		CloseConnections();
		Listener.join();
	}

	bool FWebView::Refused(const httplib::Request& Request, httplib::Response& Response) const
	{
		{
			// Its header has come whole: the connection is given the time its answer needs.
			const std::lock_guard Lock(StreamsMutex);
			if (std::find(HeardPorts.begin(), HeardPorts.end(), Request.remote_port) == HeardPorts.end())
			{
				HeardPorts.push_back(Request.remote_port);
			}
		}
		const std::string Name = HostName(Request.get_header_value("Host"));
		const bool bAllowedHost = !Request.has_header("Host") || IsAddressOrLocalhost(Name)
			|| std::find(AllowedHosts.begin(), AllowedHosts.end(), Name) != AllowedHosts.end();
		const std::string Length = Request.get_header_value("Content-Length");
		const bool bBody = Request.has_header("Transfer-Encoding") || (!Length.empty() && Length.find_first_not_of('0') != std::string::npos);
		if (bAllowedHost && !bBody && (Request.method == "GET" || Request.method == "HEAD"))
		{
			return false;
		}
		// The body is left unread: the connection closes instead.
		Response.set_header("Connection", "close");
		if (!bAllowedHost)
		{
			Response.status = 403;
			Response.set_content("velomar-monitor: the browser view answers to its address or localhost, not to '" + Printable(Name)
					+ "': open it by address, or start the monitor with --allow-host " + Printable(Name) + "\n",
				"text/plain; charset=utf-8");
		}
		else
		{
			Response.status = bBody ? 413 : 405;
			Response.set_content("velomar-monitor: the browser view only answers GET, without a body\n", "text/plain; charset=utf-8");
		}
		return true;
	}

	void FWebView::AddRoutes()
	{
		for (const FWebAsset& Asset : WebAssets())
		{
			Server->Get(std::string(Asset.Path), [&Asset](const httplib::Request& Request, httplib::Response& Response) {
				const FEncoded Chosen = Encoded(Asset, Request.get_header_value("Accept-Encoding"));
				Response.set_header("Vary", "Accept-Encoding");
				if (!Chosen.Coding.empty())
				{
					Response.set_header("Content-Encoding", std::string(Chosen.Coding));
				}
				// Sent by a provider of known length, which httplib sends as it is: given a body,
				// it would compress it again for every request.
				Response.set_content_provider(Chosen.Bytes.size(), std::string(Asset.ContentType) + "; charset=utf-8",
					[Bytes = Chosen.Bytes](std::size_t Offset, std::size_t Length, httplib::DataSink& Sink) {
						return Sink.write(Bytes.data() + Offset, Length);
					});
			});
		}
		Server->set_error_handler([](const httplib::Request& Request, httplib::Response& Response) {
			if (Response.status == 404)
			{
				Response.set_content("velomar-monitor: nothing at " + Printable(Request.path) + "; the view is at /\n", "text/plain; charset=utf-8");
			}
		});
		Server->Get("/events", [this](const httplib::Request& Request, httplib::Response& Response) {
			// A stream's connection is never reused: once it ends, nothing waits on it for a
			// next request that could meet the server stopping.
			Response.set_header("Connection", "close");
			{
				const std::lock_guard Lock(StreamsMutex);
				if (bStopping)
				{
					Response.set_content(std::string(Retry) + "\n", "text/event-stream");
					return;
				}
				if (Streams >= MostStreams)
				{
					Response.status = 503;
					Response.set_content(
						"velomar-monitor: " + std::to_string(MostStreams) + " browsers are watching already; close one and reload\n", "text/plain");
					return;
				}
				++Streams;
				StreamPorts.push_back(Request.remote_port);
			}
			Response.set_header("Cache-Control", "no-cache");
			const auto Stream = std::make_shared<FStream>();
			Response.set_chunked_content_provider(
				"text/event-stream",
				[this, Stream](std::size_t, httplib::DataSink& Sink) {
					if (!Stream->bIntroduced)
					{
						Stream->bIntroduced = true;
						const std::string Hello = std::string(Retry) + Event("rig", Rig);
						return Sink.write(Hello.data(), Hello.size());
					}
					const std::optional<std::string> Frame = Hub.Next(Stream->Seen, KeepAlive);
					if (!Frame)
					{
						Sink.done();
						return true;
					}
					const std::string Text = Frame->empty() ? std::string(": nothing new\n\n") : Event("frame", *Frame);
					return Sink.write(Text.data(), Text.size());
				},
				[this, Port = Request.remote_port](bool) {
					{
						const std::lock_guard Lock(StreamsMutex);
						--Streams;
						StreamPorts.erase(std::find(StreamPorts.begin(), StreamPorts.end(), Port));
					}
					StreamEnded.notify_all();
				});
		});
	}
}
