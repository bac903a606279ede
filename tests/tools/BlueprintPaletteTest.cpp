// The tools restate the plug-in's Blueprint face and its axis mapping; these tests hold
// each restatement to its source: the public headers, and the bytes the encoder sends.
#include "AxisCommand.h"
#include "BlueprintPalette.h"
#include "BlueprintFunctions.h"
#include "GameAxes.h"
#include "GoldenFile.h"
#include "SenderFixture.h"
#include "TextPatterns.h"
#include "WireDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Velomar;

namespace
{
	struct FDeclaredPin
	{
		std::string Type;
		std::string Name;
		std::string Default;
	};

	struct FDeclaredFunction
	{
		std::string Category;
		std::string Result;
		std::string Name;
		std::vector<FDeclaredPin> Pins;
	};

	std::string Trimmed(const std::string& Text)
	{
		const std::size_t First = Text.find_first_not_of(" \t\r\n");
		return First == std::string::npos ? std::string() : Text.substr(First, Text.find_last_not_of(" \t\r\n") - First + 1);
	}

	// Each parameter of a declaration's list, trimmed, its runs of whitespace one blank.
	std::vector<std::string> ParameterTexts(const std::string& List)
	{
		std::vector<std::string> Texts;
		std::stringstream Parameters(TestSupport::ReplaceAll(List, R"(\s+)", " "));
		for (std::string Parameter; std::getline(Parameters, Parameter, ',');)
		{
			if (!Trimmed(Parameter).empty())
			{
				Texts.push_back(Trimmed(Parameter));
			}
		}
		return Texts;
	}

	// "const FString& Name", "FString RemoteIP = TEXT(\"192.168.1.101\")", "int32 RemotePort = 11000".
	FDeclaredPin ParsePin(const std::string& Text)
	{
		const std::optional<TestSupport::FGroups> Match = TestSupport::MatchWhole(Text, R"(^(?:const\s+)?(\w+)\s*&?\s*(\w+)(?:\s*=\s*(.+))?$)");
		if (!Match)
		{
			ADD_FAILURE() << Text;
			return {};
		}
		std::string Default = Trimmed((*Match)[3].value_or(""));
		if (const std::optional<TestSupport::FGroups> Quoted = TestSupport::MatchWhole(Default, R"re(^TEXT\("(.*)"\)$)re"))
		{
			Default = *(*Quoted)[1];
		}
		return {*(*Match)[1], *(*Match)[2], Default};
	}

	// Every UFUNCTION of the plug-in's public headers, in declaration order.
	std::vector<FDeclaredFunction> DeclaredFunctions()
	{
		const std::string Declaration = R"re(UFUNCTION\(BlueprintCallable, Category = "([^"]*)"\)\s*static\s+(\w+)\s+(\w+)\(([^)]*(?:\([^)]*\)[^)]*)*)\);)re";
		std::vector<FDeclaredFunction> Functions;
		for (const char* Header : {"UDPSender.h", "AxisCommand.h"})
		{
			const std::string Source = TestSupport::ReadTextFile(std::string(VELOMAR_PLUGIN_PUBLIC_DIR) + "/" + Header);
			for (const TestSupport::FGroups& Match : TestSupport::SearchAll(Source, Declaration))
			{
				FDeclaredFunction Function{*Match[1], *Match[2], *Match[3], {}};
				for (const std::string& Parameter : ParameterTexts(*Match[4]))
				{
					Function.Pins.push_back(ParsePin(Parameter));
				}
				Functions.push_back(Function);
			}
		}
		return Functions;
	}
}

TEST(BlueprintPalette, TheToolsTableIsWhatThePublicHeadersDeclare)
{
	const std::vector<FDeclaredFunction> Declared = DeclaredFunctions();
	const std::vector<Blueprint::FPaletteFunction>& Table = Blueprint::Functions();
	ASSERT_EQ(Declared.size(), Table.size()) << "the headers declare " << Declared.size() << " Blueprint functions";
	for (std::size_t Index = 0; Index < Table.size(); ++Index)
	{
		const Blueprint::FPaletteFunction& Entry = Table[Index];
		const FDeclaredFunction& Function = Declared[Index];
		const std::string Context = "function " + std::to_string(Index) + " (" + Function.Name + ")";
		EXPECT_EQ(Entry.Name, Function.Name) << Context;
		EXPECT_EQ(Entry.Category, Function.Category) << Context;
		EXPECT_EQ(Entry.bHasResult, Function.Result == "bool") << Context;
		ASSERT_EQ(Entry.Pins.size(), Function.Pins.size()) << Context;
		for (std::size_t Pin = 0; Pin < Entry.Pins.size(); ++Pin)
		{
			const std::string PinContext = Context + ", pin " + Function.Pins[Pin].Name;
			EXPECT_EQ(Entry.Pins[Pin].Name, Function.Pins[Pin].Name) << PinContext;
			EXPECT_EQ(Blueprint::PinTypeName(Entry.Pins[Pin].Type), Function.Pins[Pin].Type) << PinContext;
			EXPECT_EQ(Entry.Pins[Pin].Default, Function.Pins[Pin].Default) << PinContext;
		}
	}
}

// Every category written in Chinese has its English gloss, and the README's table of them
// holds each gloss as the listing prints it.
TEST(BlueprintPalette, EachChineseCategoryHasTheGlossTheReadmeShows)
{
	std::ifstream File(VELOMAR_README);
	ASSERT_TRUE(File) << VELOMAR_README;
	std::stringstream Text;
	Text << File.rdbuf();
	for (const Velomar::Blueprint::FPaletteFunction& Function : Velomar::Blueprint::Functions())
	{
		const bool bChinese = std::any_of(Function.Category.begin(), Function.Category.end(), [](char C) { return static_cast<unsigned char>(C) >= 0x80; });
		EXPECT_EQ(Function.CategoryGloss.empty(), !bChinese) << Function.Name;
		if (bChinese)
		{
			EXPECT_NE(Text.str().find("| `" + std::string(Function.Name) + "` | " + std::string(Function.CategoryGloss) + " |"), std::string::npos)
				<< Function.Name << ": the README's gloss differs from the listing's";
		}
	}
}

TEST(BlueprintPalette, EveryFunctionCallsThePlugIn)
{
	for (const FBlueprintFunction& Function : BlueprintFunctions())
	{
		EXPECT_TRUE(static_cast<bool>(Function.Call)) << Function.Name;
	}
}

class GameInputTable : public TestSupport::FSenderTest
{
};

// Each game input at its full limit, alone: the encoder puts full scale on the table's wire field and 0 on the others.
TEST_F(GameInputTable, EachInputArrivesOnItsWireField)
{
	StartTowardsReceiver();
	UAxisCommand::SetPositionLimit(FVector(100.0, 100.0, 100.0));
	UAxisCommand::SetRotationLimit(FVector(10.0, 10.0, 10.0));
	for (std::size_t Input = 0; Input < GameInputs.size(); ++Input)
	{
		std::array<double, 6> Values{};
		Values[Input] = Input < 3 ? 100.0 : 10.0;
		UAxisCommand::SetSendData(FVector(Values[0], Values[1], Values[2]), FVector(Values[3], Values[4], Values[5]));
		const std::optional<TestSupport::FBytes> Bytes = Receiver.Receive();
		ASSERT_TRUE(Bytes) << GameInputs[Input].Name;
		const FDecodedDatagram Decoded = DecodeDatagram(*Bytes);
		std::array<int, 6> Expected{};
		Expected[GameInputs[Input].WireField] = FullScale;
		EXPECT_EQ(Decoded.Axes, Expected) << GameInputs[Input].Name << " should arrive on field " << AxisLetters[GameInputs[Input].WireField];
		EXPECT_EQ(InputOfWireField(GameInputs[Input].WireField), Input) << GameInputs[Input].Name;
	}
}

namespace
{
	struct FDeclaredNode
	{
		std::string Name;
		std::string Category;
		std::vector<std::string> Pins; // as the listing writes them
		std::string Result;
	};

	// "UPARAM(ref) FVelomarMotionCue& Cue" -> "ref Cue: FVelomarMotionCue"; "FVector& Move" ->
	// "out Move: FVector"; "const FVelomarMotionGuard& Guard" and "float DeltaSeconds" as they are.
	std::string ListedPin(const std::string& Text)
	{
		const std::optional<TestSupport::FGroups> Match =
			TestSupport::MatchWhole(Text, R"(^(UPARAM\(ref\)\s+)?(const\s+)?(\w+)\s*(&?)\s*(\w+)(\s*=.*)?$)");
		if (!Match)
		{
			ADD_FAILURE() << Text;
			return Text;
		}
		const bool bRef = (*Match)[1].has_value();
		const bool bOut = !bRef && !(*Match)[2] && !(*Match)[4]->empty();
		return std::string(bRef ? "ref " : bOut ? "out " : "") + *(*Match)[5] + ": " + *(*Match)[3];
	}

	// Every UFUNCTION of every public header, however its declaration is laid out.
	std::vector<FDeclaredNode> DeclaredNodes()
	{
		const std::string Declaration =
			R"re(UFUNCTION\(Blueprint\w+, Category = "([^"]*)"\)\s*(static\s+)?([\w<>]+)\s+(\w+)\(([^;]*)\)(\s*const)?;)re";
		std::vector<FDeclaredNode> Nodes;
		for (const auto& Entry : std::filesystem::directory_iterator(VELOMAR_PLUGIN_PUBLIC_DIR))
		{
			const std::string Source = TestSupport::ReadTextFile(Entry.path().string());
			const std::vector<TestSupport::FGroups> Classes = TestSupport::SearchAll(Source, R"re(class VELOMARSIXAXIS_API (\w+))re");
			for (const TestSupport::FGroups& Match : TestSupport::SearchAll(Source, Declaration))
			{
				FDeclaredNode Node{*Match[4], *Match[1], {}, *Match[3] == "void" ? "" : *Match[3]};
				// A member function's node takes the object it is called on, as the graph's Target pin.
				if (!Match[2])
				{
					Node.Pins.push_back("Target: " + *Classes.at(0)[1]);
				}
				for (const std::string& Parameter : ParameterTexts(*Match[5]))
				{
					Node.Pins.push_back(ListedPin(Parameter));
				}
				Nodes.push_back(Node);
			}
		}
		return Nodes;
	}
}

// The listing's two tables together are every node the plug-in's public headers declare, and
// each motion node's pins are the header's.
TEST(BlueprintPalette, TheListingHasEveryNodeOfEveryPublicHeader)
{
	const std::vector<FDeclaredNode> Declared = DeclaredNodes();
	std::size_t Listed = Blueprint::Functions().size();
	for (const Blueprint::FPaletteMotionNode& Node : Blueprint::MotionNodes())
	{
		const auto Found = std::find_if(Declared.begin(), Declared.end(), [&Node](const FDeclaredNode& D) { return D.Name == Node.Name; });
		ASSERT_NE(Found, Declared.end()) << Node.Name << " is listed but not declared";
		EXPECT_EQ(Found->Category, Node.Category) << Node.Name;
		EXPECT_EQ(Found->Result, Node.Result) << Node.Name;
		EXPECT_EQ(Found->Pins, std::vector<std::string>(Node.Pins.begin(), Node.Pins.end())) << Node.Name;
		++Listed;
	}
	for (const FDeclaredNode& Node : Declared)
	{
		const bool bScripted = std::any_of(Blueprint::Functions().begin(), Blueprint::Functions().end(),
			[&Node](const Blueprint::FPaletteFunction& Entry) { return Entry.Name == Node.Name; });
		const bool bMotion = std::any_of(Blueprint::MotionNodes().begin(), Blueprint::MotionNodes().end(),
			[&Node](const Blueprint::FPaletteMotionNode& Entry) { return Entry.Name == Node.Name; });
		EXPECT_TRUE(bScripted || bMotion) << Node.Name << " is declared but not listed";
	}
	EXPECT_EQ(Listed, Declared.size());
}

// The sender's native defaults, which the platform component starts with, are its pins' (the
// table above holds those to the header).
TEST(BlueprintPalette, TheSendersNativeDefaultsAreItsPins)
{
	EXPECT_EQ(TestSupport::ToUtf8(FString(UUDPSender::DefaultRemoteIP)), Blueprint::DefaultRemoteIP);
	EXPECT_EQ(UUDPSender::DefaultRemotePort, Blueprint::DefaultRemotePort);
}
