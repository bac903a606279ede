#include "VelomarPlatformComponent.h"

#include "AxisCommand.h"
#include "Components/PrimitiveComponent.h"
#include "GameFramework/Actor.h"
#include "Math/UnrealMathUtility.h"
#include "PlatformState.h"
#include "Templates/Casts.h"
#include "UDPSender.h"
#include "VelomarCommonRig.h"
#include "VelomarCueFit.h"
#include "VelomarCueingPresets.h"
#include "VelomarMotion.h"
#include "VelomarRig.h"
#include "VelomarSixAxisLog.h"

namespace
{
	// Module-wide, as the sender and the platform are: the component that drives the platform,
	// and how many components send through the sender.
	const UVelomarPlatformComponent* Driver = nullptr;
	int32 SenderUsers = 0;

	// Besides the presets' names, Cueing Preset takes Own: the component's own parameters.
	const TCHAR* const OwnCueing = TEXT("Own");
	const TCHAR* const DefaultPreset = TEXT("Moderate");

	const FVelomarCueingPreset* FindPreset(const FName& Name)
	{
		for (const FVelomarCueingPreset& Preset : VelomarCueingPresets)
		{
			if (Name == FName(Preset.Name))
			{
				return &Preset;
			}
		}
		return nullptr;
	}

	void Tell(const FString& Message)
	{
		UE_LOG(LogVelomarSixAxis, Warning, TEXT("%s"), *Message);
		UUDPSender::ScreenMsg(Message);
	}

	FString AddressOf(const FUDPSenderDestination& Destination)
	{
		return FString::Printf(TEXT("%s:%lld"), *Destination.RemoteIP, Destination.RemotePort);
	}

	FVector VectorOf(const double (&Values)[3])
	{
		return FVector(Values[0], Values[1], Values[2]);
	}

	// The world angular velocity, deg/s, that turns From into To in Seconds: the axis and angle of
	// the rotation between them, from where it takes each world axis.
	FVector AngularVelocityBetween(const FRotator& From, const FRotator& To, const double Seconds)
	{
		const FVector X = To.RotateVector(From.UnrotateVector(FVector(1.0, 0.0, 0.0)));
		const FVector Y = To.RotateVector(From.UnrotateVector(FVector(0.0, 1.0, 0.0)));
		const FVector Z = To.RotateVector(From.UnrotateVector(FVector(0.0, 0.0, 1.0)));
		// Twice the sine of the angle along the axis, and one plus twice its cosine.
		const FVector Sines(Y.Z - Z.Y, Z.X - X.Z, X.Y - Y.X);
		const double Length = FMath::Sqrt(Sines.X * Sines.X + Sines.Y * Sines.Y + Sines.Z * Sines.Z);
		const double Angle = FMath::Atan2(Length, X.X + Y.Y + Z.Z - 1.0);
		if (Length <= 0.0 || !(Seconds > 0.0))
		{
			return FVector(0.0, 0.0, 0.0);
		}
		const double Scale = FMath::RadiansToDegrees(Angle) / (Length * Seconds);
		return FVector(Sines.X * Scale, Sines.Y * Scale, Sines.Z * Scale);
	}
}

UVelomarPlatformComponent::UVelomarPlatformComponent()
	: RemoteIP(UUDPSender::DefaultRemoteIP)
	, RemotePort(UUDPSender::DefaultRemotePort)
	, PositionLimit(VectorOf(VelomarSixAxis::CommonRigPositionLimit))
	, RotationLimit(VectorOf(VelomarSixAxis::CommonRigRotationLimit))
	, CueingPreset(DefaultPreset)
	, CueingParameters(FindPreset(FName(DefaultPreset))->Make())
	, bFitCueingToLimits(false)
	, bLimitToWorkspace(false)
	, WorkspaceMarginMm(0.0)
	, bEngageAtBeginPlay(true)
	, bSendMotion(true)
{
	// After physics, so that the owner's velocity and rotation are this frame's.
	PrimaryComponentTick.bCanEverTick = true;
	PrimaryComponentTick.bStartWithTickEnabled = true;
	PrimaryComponentTick.TickGroup = TG_PostPhysics;
}

void UVelomarPlatformComponent::BeginPlay()
{
	UActorComponent::BeginPlay();
	// Any component's Park uses them: a stop wired to one that does not drive still parks at the rig's limits.
	Guard.Parameters = GuardParameters;
	if (!bSendMotion || !TakeSender())
	{
		SetComponentTickEnabled(false);
		return;
	}
	if (Driver != nullptr)
	{
		Tell(TEXT("Velomar Platform: another component drives this rig; this one sends nothing"));
		SetComponentTickEnabled(false);
		return;
	}
	TakeDriving();
}

bool UVelomarPlatformComponent::TakeSender()
{
	const FUDPSenderDestination Destination = UUDPSender::ResolveDestination(IPConfig, RemoteIP, RemotePort);
	if (UUDPSender::IsSenderOpen())
	{
		if (!UUDPSender::IsSenderOpenTo(Destination))
		{
			Tell(FString::Printf(TEXT("Velomar Platform: the sender is open to another address than %s; this component sends nothing"),
				*AddressOf(Destination)));
			return false;
		}
	}
	else if (UUDPSender::StartUDPSenderTo(TEXT("VelomarPlatform"), Destination))
	{
		VelomarSixAxis::GetPlatform().NoteComponentsOpenedSender();
	}
	else
	{
		// The start has said why.
		return false;
	}
	VelomarSixAxis::GetPlatform().KeepSenderOpen();
	++SenderUsers;
	bUsesSender = true;
	return true;
}

void UVelomarPlatformComponent::TakeDriving()
{
	Driver = this;
	UAxisCommand::SetPositionLimit(PositionLimit);
	UAxisCommand::SetRotationLimit(RotationLimit);
	Cue.Parameters = ChosenCueing();
	// The driver's rig is the platform's: a limit an earlier level set goes with it.
	if (bLimitToWorkspace)
	{
		VelomarSixAxis::GetPlatform().LimitToWorkspace(RigGeometry, WorkspaceMarginMm);
	}
	else
	{
		VelomarSixAxis::GetPlatform().StopLimitingToWorkspace();
	}
	if (bEngageAtBeginPlay)
	{
		Engage();
	}
}

TArray<FName> UVelomarPlatformComponent::GetCueingPresetNames()
{
	TArray<FName> Names;
	for (const FVelomarCueingPreset& Preset : VelomarCueingPresets)
	{
		Names.Add(FName(Preset.Name));
	}
	Names.Add(FName(OwnCueing));
	return Names;
}

FVelomarCueingParameters UVelomarPlatformComponent::ChosenCueing() const
{
	FVelomarCueingParameters Chosen = CueingParameters;
	if (!(CueingPreset == FName(OwnCueing)))
	{
		const FVelomarCueingPreset* Found = FindPreset(CueingPreset);
		if (Found == nullptr)
		{
			FString Names;
			for (const FName& Name : GetCueingPresetNames())
			{
				Names += (Names.IsEmpty() ? TEXT("") : TEXT(", ")) + Name.ToString();
			}
			Tell(FString::Printf(
				TEXT("Velomar Platform: no cueing preset is called %s (%s); %s it is"), *CueingPreset.ToString(), *Names, DefaultPreset));
			Found = FindPreset(FName(DefaultPreset));
		}
		Chosen = Found->Make();
	}
	return bFitCueingToLimits ? UVelomarCueFit::FitCueingToLimits(Chosen, PositionLimit, RotationLimit) : Chosen;
}

// Whatever the reason, the platform is left to the module's watch, which parks it once nothing
// has sent for half a second; a park here would need ticks the component no longer gets.
void UVelomarPlatformComponent::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
	if (Driver == this)
	{
		Driver = nullptr;
	}
	if (bUsesSender)
	{
		bUsesSender = false;
		--SenderUsers;
		if (SenderUsers == 0 && VelomarSixAxis::GetPlatform().DidComponentsOpenSender())
		{
			VelomarSixAxis::GetPlatform().CloseSenderWhenHome();
		}
	}
	UActorComponent::EndPlay(EndPlayReason);
}

void UVelomarPlatformComponent::TickComponent(
	const float DeltaTime, const ELevelTick TickType, FActorComponentTickFunction* const ThisTickFunction)
{
	UActorComponent::TickComponent(DeltaTime, TickType, ThisTickFunction);
	const AActor* const Owner = GetOwner();
	if (!IsDriving() || Owner == nullptr)
	{
		return;
	}
	const FRotator Rotation = Owner->GetActorRotation();
	FVector Move;
	FVector Rotate;
	Cue.StepFromActor(Owner->GetVelocity(), Rotation, OwnerAngularVelocity(Rotation, DeltaTime), DeltaTime, Move, Rotate);
	FVector SafeMove;
	FVector SafeRotate;
	VelomarSixAxis::GetPlatform().Step(Guard, Move, Rotate, DeltaTime, SafeMove, SafeRotate);
	if (UAxisCommand::SendMotion(SafeMove, SafeRotate))
	{
		LastMove = SafeMove;
		LastRotate = SafeRotate;
	}
}

FVector UVelomarPlatformComponent::OwnerAngularVelocity(const FRotator& Rotation, const float DeltaTime)
{
	const FRotator Previous = bHasPreviousRotation ? PreviousRotation : Rotation;
	PreviousRotation = Rotation;
	bHasPreviousRotation = true;
	const UPrimitiveComponent* const Body = Cast<UPrimitiveComponent>(GetOwner()->GetRootComponent());
	if (Body != nullptr && Body->IsSimulatingPhysics())
	{
		return Body->GetPhysicsAngularVelocityInDegrees();
	}
	return AngularVelocityBetween(Previous, Rotation, DeltaTime);
}

bool UVelomarPlatformComponent::IsDriving() const
{
	return Driver == this;
}

void UVelomarPlatformComponent::Engage()
{
	if (!IsDriving())
	{
		Tell(TEXT("Velomar Platform: Engage on a component that does not drive the rig; nothing moves"));
		return;
	}
	VelomarSixAxis::GetPlatform().Engage(Guard);
}

// Any component may stop the rig.
void UVelomarPlatformComponent::Park()
{
	VelomarSixAxis::GetPlatform().Park(Guard, false);
}

void UVelomarPlatformComponent::EmergencyPark()
{
	VelomarSixAxis::GetPlatform().Park(Guard, true);
}

bool UVelomarPlatformComponent::IsParked() const
{
	return VelomarSixAxis::GetPlatform().IsParked();
}

bool UVelomarPlatformComponent::IsEngaged() const
{
	return IsDriving() && VelomarSixAxis::GetPlatform().IsEngagedBy(Guard);
}

void UVelomarPlatformComponent::GetLastPose(FVector& Move, FVector& Rotate) const
{
	Move = LastMove;
	Rotate = LastRotate;
}

double UVelomarPlatformComponent::GetTightestLegMargin() const
{
	return UVelomarRig::TightestLegMargin(RigGeometry, LastMove, LastRotate);
}
