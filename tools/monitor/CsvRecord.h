// The rows of velomar-monitor's record (--record): one a datagram, as a spreadsheet reads them.
#pragma once

#include "MonitorView.h"
#include "UdpReceiver.h"
#include "WireDecoder.h"

#include <string>

namespace Velomar
{
	std::string CsvHeader();
	void AppendCsvRow(FOutput& Out, const FDecodedDatagram& Decoded, const FReceivedDatagram& Datagram, double Seconds);
}
