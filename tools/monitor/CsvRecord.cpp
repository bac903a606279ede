#include "CsvRecord.h"

#include <fmt/compile.h>
#include <fmt/format.h>

namespace Velomar
{
	std::string CsvHeader()
	{
		return "time_s,from,kind,x,y,z,u,v,w,reason";
	}

	void AppendCsvRow(FOutput& Out, const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, double Seconds)
	{
		const auto Into = fmt::appender(Out);
		fmt::format_to(Into, FMT_COMPILE("{:.6f},{},{}"), Seconds, Datagram.From, KindName(Decoded.Kind));
		if (Decoded.Kind == EDatagramKind::Motion)
		{
			const std::array<int, 6>& Axes = Decoded.Axes;
			fmt::format_to(Into, FMT_COMPILE(",{},{},{},{},{},{},"), Axes[0], Axes[1], Axes[2], Axes[3], Axes[4], Axes[5]);
		}
		else
		{
			fmt::format_to(Into, ",,,,,,,");
		}
		if (!Decoded.Reason.empty())
		{
			// A CSV field in double quotes, its own quotes doubled (RFC 4180), so that a
			// spreadsheet reads back the reason as the monitor printed it.
			Out.push_back('"');
			for (const char Character : Decoded.Reason)
			{
				if (Character == '"')
				{
					Out.push_back('"');
				}
				Out.push_back(Character);
			}
			Out.push_back('"');
		}
		Out.push_back('\n');
	}
}
