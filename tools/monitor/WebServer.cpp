#include "WebServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/write.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <list>
#include <thread>

namespace Velomar
{
	namespace
	{
		namespace beast = boost::beast;
		namespace http = beast::http;
		namespace net = boost::asio;
		using tcp = net::ip::tcp;

		// The whole request header, its lines and their number together: what a flood of
		// headers costs is this much per connection.
		constexpr std::size_t HeaderLimit = std::size_t{8} * 1024;
		// A stream with nothing new sends a comment this often, which also finds browsers that
		// have gone away.
		constexpr std::chrono::milliseconds KeepAlive{1000};
		// What a stream's socket holds unsent (the kernel doubles it): a browser that stops
		// reading fills it within a few frames, and its next frame's write times out.
		constexpr int StreamSendBuffer = 16 * 1024;
		// What a connection reads, and for how long, after its answer and before it closes.
		constexpr std::size_t LingerBytes = std::size_t{64} * 1024;
		constexpr std::chrono::seconds LingerTime{1};
		// Out of descriptors or memory, the accept loop waits this long rather than spin.
		constexpr std::chrono::milliseconds AcceptPause{50};

		constexpr std::string_view FramePrefix = "event: frame\ndata: ";
		constexpr std::string_view FrameSuffix = "\n\n";
		constexpr std::string_view NothingNew = ": nothing new\n\n";
		constexpr std::string_view StopRetry = "retry: 1000\n\n";

		std::string_view View(boost::string_view Text)
		{
			return {Text.data(), Text.size()};
		}

		boost::string_view Beast(std::string_view Text)
		{
			return {Text.data(), Text.size()};
		}

		net::const_buffer Piece(std::string_view Text)
		{
			return {Text.data(), Text.size()};
		}

		// Connections at once: half the descriptors the process may open, so that the
		// monitor's own files and sockets always find one.
		std::size_t MostConnections()
		{
			rlimit Limit{};
			const rlim_t Soft = ::getrlimit(RLIMIT_NOFILE, &Limit) == 0 ? Limit.rlim_cur : 256;
			return static_cast<std::size_t>(std::clamp<rlim_t>(Soft / 2, FWebServer::MostStreams + 8, 1024));
		}

		bool IsHttpError(const beast::error_code& Error)
		{
			return &Error.category() == &http::make_error_code(http::error::end_of_stream).category();
		}

		enum class EPhase
		{
			Waiting,   // for the request's first byte
			Reading,   // its header
			Answering, // writing an answer that is no stream
			Lingering, // its answer sent, until the client closes
			Streaming,
		};

		class FConnection;
	}

	class FWebServer::FImpl
	{
	public:
		FImpl(const FEndpoint& Address, FRouter InRouter, const FFrameHub& InHub, std::string InIntro, FWebViewTimes InTimes);

		void Run();
		void Accept();
		void Admit(tcp::socket Socket);
		// Closes the oldest idle connection (of Peer only, if given), one whose answer is out
		// before one still to send its request; false when there is none.
		bool MakeRoom(const net::ip::address* Peer);
		// Whether Connection may be closed to make room: its answer is out, or it waits for a
		// request or the rest of one, with nothing it sent left to read (one with something will
		// be answered in a moment).
		static bool Idle(FConnection& Connection);
		void WakeStreams();
		void BeginStop();
		void FinishStop();
		void StreamEnded();

		// Declared first, so that it outlives every socket and timer below.
		net::io_context Io{1};
		tcp::acceptor Acceptor{Io};
		net::steady_timer Paused{Io};
		net::steady_timer Grace{Io};
		std::list<std::shared_ptr<FConnection>> Connections;
		const FRouter Router;
		const FFrameHub& Hub;
		const std::string Intro;
		const FWebViewTimes Times;
		const std::size_t Most = MostConnections();
		std::uint64_t Accepted = 0;
		int Streams = 0;
		bool bStopping = false;
		bool bFinished = false;
		std::atomic<bool> bWakePending{false};
		std::thread Thread;
	};

	namespace
	{
		class FConnection : public std::enable_shared_from_this<FConnection>
		{
		public:
			FConnection(FWebServer::FImpl& InServer, tcp::socket Socket, net::ip::address InPeer, std::uint64_t InOrder)
				: Peer(std::move(InPeer))
				, Order(InOrder)
				, Server(InServer)
				, Stream(std::move(Socket))
				, Idle(Server.Io)
			{
			}

			// A handler that keeps its connection alive, and closes it when it runs out of memory:
			// the other connections and the receiver go on.
			template <class FHandler>
			auto Guarded(FHandler Handler)
			{
				return [Self = shared_from_this(), Handler = std::move(Handler)](auto&&... Arguments) mutable {
					if (Self->bClosed)
					{
						return;
					}
					try
					{
						Handler(std::forward<decltype(Arguments)>(Arguments)...);
					}
					catch (const std::bad_alloc&)
					{
						Self->Close();
					}
				};
			}

			void Start()
			{
				Stream.expires_after(Server.Times.FirstByteWait);
				Stream.async_read_some(Buffer.prepare(HeaderLimit), Guarded([this](const beast::error_code& Error, std::size_t Count) {
					if (Error)
					{
						Close();
						return;
					}
					Buffer.commit(Count);
					ReadHeader();
				}));
			}

			// Whatever it is doing; the first call alone counts.
			void Close()
			{
				if (bClosed)
				{
					return;
				}
				const std::shared_ptr<FConnection> Self = shared_from_this();
				bClosed = true;
				beast::error_code Ignored;
				Stream.socket().shutdown(tcp::socket::shutdown_both, Ignored);
				Stream.close();
				Idle.cancel();
				Server.Connections.erase(Listed);
				if (Phase == EPhase::Streaming)
				{
					Server.StreamEnded();
				}
			}

			// The hub has a new frame, or the monitor stops: a stream waiting for a frame sends it
			// or its closing chunk now (one writing does once its frame is out).
			void Wake()
			{
				if (Phase == EPhase::Streaming && bIdle && !bClosed)
				{
					bIdle = false;
					Idle.cancel();
					SendNext();
				}
			}

			// Bytes the client sent that wait in the kernel.
			std::size_t Unread()
			{
				beast::error_code Ignored;
				return Stream.socket().available(Ignored);
			}

			const net::ip::address Peer;
			const std::uint64_t Order;
			EPhase Phase = EPhase::Waiting;
			std::list<std::shared_ptr<FConnection>>::iterator Listed;

		private:
			void ReadHeader()
			{
				Phase = EPhase::Reading;
				Parser.emplace();
				Parser->header_limit(HeaderLimit);
				// The body is never read: its announced length bounds nothing. (Beast 1.74 takes
				// boost::none for a length beyond any limit.)
				Parser->body_limit(std::numeric_limits<std::uint64_t>::max());
				// However the header trickles in, from its first byte.
				Stream.expires_after(Server.Times.HeaderDeadline);
				http::async_read_header(Stream, Buffer, *Parser, Guarded([this](const beast::error_code& Error, std::size_t) {
					if (!Error)
					{
						Route();
					}
					else if (Error == http::error::header_limit || Error == http::error::buffer_overflow)
					{
						// The request line is taken as soon as it has come whole.
						const bool bLongAddress = Parser->get().target().empty();
						Send(bLongAddress ? Told(414, "velomar-monitor: the address asked for is longer than 8 KB\n")
										  : Told(431, "velomar-monitor: the request's header is larger than 8 KB\n"));
					}
					else if (IsHttpError(Error) && Error != http::error::end_of_stream && Error != http::error::partial_message)
					{
						Send(Told(400, "velomar-monitor: the browser view answers HTTP requests only\n"));
					}
					else
					{
						Close(); // gone, or too slow
					}
				}));
			}

			void Route()
			{
				const http::request<http::empty_body>& Request = Parser->get();
				const std::string_view Target = View(Request.target());
				const auto Host = Request.find(http::field::host);
				const FRequestHead Head{
					.Method = View(Request.method_string()),
					.Path = Target.substr(0, Target.find('?')),
					.Host = Host == Request.end() ? std::nullopt : std::optional<std::string_view>(View(Host->value())),
					.AcceptEncoding = View(Request[http::field::accept_encoding]),
					.bBody = Request.count(http::field::transfer_encoding) > 0 || Parser->content_length().value_or(0) > 0,
				};
				bHeadOnly = Head.Method == "HEAD";
				FAnswer Answer = Server.Router(Head);
				if (!Answer.bStream || bHeadOnly)
				{
					Send(std::move(Answer));
				}
				else if (Server.bStopping)
				{
					// A browser that asks again while the monitor stops is told when to try next.
					FAnswer Retry;
					Retry.ContentType = "text/event-stream";
					Retry.Bytes = StopRetry;
					Send(std::move(Retry));
				}
				else if (Server.Streams >= FWebServer::MostStreams)
				{
					Send(Told(503, "velomar-monitor: " + std::to_string(FWebServer::MostStreams) + " browsers are watching already; close one and reload\n"));
				}
				else
				{
					StartStream(Answer);
				}
			}

			template <class FMessage>
			void SetCommonFields(FMessage& Message, const FAnswer& Answer) const
			{
				Message.set(http::field::content_type, Answer.ContentType);
				// On every answer, the error pages and the stream too: a browser neither guesses a
				// type nor loads anything from elsewhere.
				Message.set("X-Content-Type-Options", "nosniff");
				Message.set("Content-Security-Policy", "default-src 'self'; img-src 'self' data:");
				for (const auto& [Name, Value] : Answer.Headers)
				{
					Message.set(Beast(Name), Beast(Value));
				}
				// One request per connection: nothing waits on a connection for a next request.
				Message.keep_alive(false);
			}

			void Send(FAnswer InAnswer)
			{
				Phase = EPhase::Answering;
				Answer = std::move(InAnswer);
				const std::string_view Body = Answer.Bytes.data() != nullptr ? Answer.Bytes : Answer.Text;
				Response.emplace(static_cast<http::status>(Answer.Status), 11);
				SetCommonFields(*Response, Answer);
				Response->content_length(Body.size());
				Response->body() = {Body.data(), bHeadOnly ? 0 : Body.size()};
				Stream.expires_after(Server.Times.ConnectionDeadline);
				http::async_write(Stream, *Response, Guarded([this](const beast::error_code& Error, std::size_t) {
					if (Error)
					{
						Close();
						return;
					}
					beast::error_code Ignored;
					Stream.socket().shutdown(tcp::socket::shutdown_send, Ignored);
					Buffer.clear();
					Phase = EPhase::Lingering;
					Linger(LingerBytes);
				}));
			}

			// Reads what the client still sends (a refused body, the rest of a header too large)
			// until it closes, a little of it at most: closed with bytes unread, the connection
			// would be reset, and the client could lose the answer before it read it.
			void Linger(std::size_t Left)
			{
				Stream.expires_after(LingerTime);
				Stream.async_read_some(Buffer.prepare(HeaderLimit), Guarded([this, Left](const beast::error_code& Error, std::size_t Count) {
					Buffer.clear();
					if (Error || Count >= Left)
					{
						Close();
						return;
					}
					Linger(Left - Count);
				}));
			}

			void StartStream(const FAnswer& Answer)
			{
				Phase = EPhase::Streaming;
				++Server.Streams;
				beast::error_code Ignored;
				Stream.socket().set_option(net::socket_base::send_buffer_size(StreamSendBuffer), Ignored);
				StreamHead.emplace(http::status::ok, 11);
				SetCommonFields(*StreamHead, Answer);
				StreamHead->set(http::field::cache_control, "no-cache");
				StreamHead->chunked(true);
				HeadWriter.emplace(*StreamHead);
				Stream.expires_after(Server.Times.WriteTimeout);
				http::async_write_header(Stream, *HeadWriter, Guarded([this](const beast::error_code& Error, std::size_t) {
					if (Error)
					{
						Close();
						return;
					}
					WriteChunk(std::array{Piece(Server.Intro)});
				}));
			}

			// The next piece of the stream: the newest frame, else a comment once it has been
			// quiet for a while; the closing chunk once the monitor stops.
			void SendNext()
			{
				Sending.reset();
				if (Server.bStopping)
				{
					Stream.expires_after(Server.Times.WriteTimeout);
					net::async_write(Stream, http::make_chunk_last(), Guarded([this](const beast::error_code&, std::size_t) { Close(); }));
				}
				else if ((Sending = Server.Hub.Newer(Seen)))
				{
					WriteChunk(std::array{Piece(FramePrefix), Piece(*Sending), Piece(FrameSuffix)});
				}
				else
				{
					bIdle = true;
					Idle.expires_after(KeepAlive);
					Idle.async_wait(Guarded([this](const beast::error_code& Error) {
						if (!Error && bIdle)
						{
							bIdle = false;
							WriteChunk(std::array{Piece(NothingNew)});
						}
					}));
				}
			}

			template <std::size_t Count>
			void WriteChunk(const std::array<net::const_buffer, Count>& Pieces)
			{
				Stream.expires_after(Server.Times.WriteTimeout);
				net::async_write(Stream, http::make_chunk(Pieces), Guarded([this](const beast::error_code& Error, std::size_t) {
					if (Error)
					{
						Close(); // a browser that stopped reading, or went
						return;
					}
					SendNext();
				}));
			}

			FWebServer::FImpl& Server;
			beast::tcp_stream Stream;
			beast::flat_buffer Buffer{HeaderLimit};
			std::optional<http::request_parser<http::empty_body>> Parser;
			bool bHeadOnly = false;
			FAnswer Answer;
			std::optional<http::response<http::span_body<const char>>> Response;
			std::optional<http::response<http::empty_body>> StreamHead;
			std::optional<http::response_serializer<http::empty_body>> HeadWriter;
			net::steady_timer Idle;
			bool bIdle = false;
			bool bClosed = false;
			std::uint64_t Seen = 0;
			FFrameHub::FFrame Sending; // held until its write is done
		};
	}

	FWebServer::FImpl::FImpl(const FEndpoint& Address, FRouter InRouter, const FFrameHub& InHub, std::string InIntro, FWebViewTimes InTimes)
		: Router(std::move(InRouter))
		, Hub(InHub)
		, Intro(std::move(InIntro))
		, Times(InTimes)
	{
		beast::error_code Error;
		const tcp::endpoint Local(net::ip::make_address(Address.Address, Error), Address.Port);
		if (!Error)
		{
			Acceptor.open(Local.protocol(), Error);
		}
		if (!Error)
		{
			// A restarted monitor takes its port back at once; a second one on it still fails.
			Acceptor.set_option(net::socket_base::reuse_address(true), Error);
			Acceptor.bind(Local, Error);
		}
		if (!Error)
		{
			// A page's burst of connections from several browsers fits in the backlog.
			Acceptor.listen(net::socket_base::max_listen_connections, Error);
		}
		if (Error)
		{
			throw FUserError("cannot serve the browser view on " + Address.ToString()
				+ ": the port is in use or the address is not one of this machine's; pick another with --http");
		}
	}

	void FWebServer::FImpl::Run()
	{
		for (;;)
		{
			try
			{
				Io.run();
				return;
			}
			catch (const std::exception&) // NOLINT(bugprone-empty-catch): out of memory outside a connection; the server goes on
			{
			}
		}
	}

	void FWebServer::FImpl::Accept()
	{
		Acceptor.async_accept([this](const beast::error_code& Error, tcp::socket Socket) {
			if (Error == net::error::operation_aborted || bFinished)
			{
				return;
			}
			if (Error)
			{
				// Out of descriptors or memory: a connection still sending its request makes room.
				MakeRoom(nullptr);
				Paused.expires_after(AcceptPause);
				Paused.async_wait([this](const beast::error_code& Waited) {
					if (!Waited)
					{
						Accept();
					}
				});
				return;
			}
			try
			{
				Admit(std::move(Socket));
			}
			catch (const std::bad_alloc&) // NOLINT(bugprone-empty-catch): the socket closes with it; the next one may fit
			{
			}
			Accept();
		});
	}

	void FWebServer::FImpl::Admit(tcp::socket Socket)
	{
		beast::error_code Error;
		const net::ip::address Peer = Socket.remote_endpoint(Error).address();
		if (Error)
		{
			return;
		}
		const auto FromPeer = [&] {
			return std::count_if(Connections.begin(), Connections.end(), [&](const auto& Connection) { return Connection->Peer == Peer; });
		};
		// An address with many connections makes room from its own, so that it cannot take the
		// places of the others; a new connection is served before an idle old one.
		if (FromPeer() >= MostPerAddress)
		{
			MakeRoom(&Peer);
		}
		if (Connections.size() >= Most && !MakeRoom(nullptr))
		{
			return;
		}
		const auto Connection = std::make_shared<FConnection>(*this, std::move(Socket), Peer, ++Accepted);
		Connections.push_back(Connection);
		Connection->Listed = std::prev(Connections.end());
		Connection->Start();
	}

	bool FWebServer::FImpl::MakeRoom(const net::ip::address* Peer)
	{
		const auto Rank = [](const FConnection& Connection) { return std::pair(Connection.Phase != EPhase::Lingering, Connection.Order); };
		FConnection* Oldest = nullptr;
		for (const auto& Connection : Connections)
		{
			if ((Peer == nullptr || Connection->Peer == *Peer) && Idle(*Connection) && (Oldest == nullptr || Rank(*Connection) < Rank(*Oldest)))
			{
				Oldest = Connection.get();
			}
		}
		if (Oldest != nullptr)
		{
			Oldest->Close();
		}
		return Oldest != nullptr;
	}

	bool FWebServer::FImpl::Idle(FConnection& Connection)
	{
		return Connection.Phase == EPhase::Lingering
			|| ((Connection.Phase == EPhase::Waiting || Connection.Phase == EPhase::Reading) && Connection.Unread() == 0);
	}

	void FWebServer::FImpl::WakeStreams()
	{
		// No connection closes while they are woken: each only starts a write.
		for (const auto& Connection : Connections)
		{
			Connection->Wake();
		}
	}

	void FWebServer::FImpl::BeginStop()
	{
		bStopping = true;
		if (Streams == 0)
		{
			FinishStop();
			return;
		}
		WakeStreams();
		Grace.expires_after(Times.StopGrace);
		Grace.async_wait([this](const beast::error_code& Error) {
			if (!Error)
			{
				FinishStop();
			}
		});
	}

	void FWebServer::FImpl::StreamEnded()
	{
		--Streams;
		if (bStopping && Streams == 0)
		{
			net::post(Io, [this] { FinishStop(); });
		}
	}

	void FWebServer::FImpl::FinishStop()
	{
		if (bFinished)
		{
			return;
		}
		bFinished = true;
		beast::error_code Ignored;
		Acceptor.close(Ignored);
		Paused.cancel();
		Grace.cancel();
		// Each closes itself out of the list.
		const std::vector<std::shared_ptr<FConnection>> All(Connections.begin(), Connections.end());
		for (const auto& Connection : All)
		{
			Connection->Close();
		}
		Io.stop();
	}

	FWebServer::FWebServer(const FEndpoint& Address, FRouter Router, const FFrameHub& Hub, std::string Intro, FWebViewTimes Times)
		: Impl(std::make_unique<FImpl>(Address, std::move(Router), Hub, std::move(Intro), Times))
	{
		const tcp::endpoint Local = Impl->Acceptor.local_endpoint();
		Bound = FEndpoint{Address.Address, Local.port()};
		Impl->Accept();
		// The one thread that owns every socket.
		Impl->Thread = std::thread([Server = Impl.get()] { Server->Run(); });
	}

	FWebServer::~FWebServer()
	{
		net::post(Impl->Io, [Server = Impl.get()] { Server->BeginStop(); });
		Impl->Thread.join();
	}

	void FWebServer::FrameReady()
	{
		// At most one wake waits at a time, however fast frames come.
		if (!Impl->bWakePending.exchange(true))
		{
			net::post(Impl->Io, [Server = Impl.get()] {
				Server->bWakePending = false;
				Server->WakeStreams();
			});
		}
	}
}
