#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "VelomarGuardParameters.h"
#include "VelomarMotionFilters.h"
#include "VelomarRigModel.h"
#include "VelomarMotionGuard.generated.h"

enum class EVelomarGuardState : uint8
{
	Parked,
	Engaging,
	Engaged,
	Parking,
};

// Makes any pose safe to send: whatever it is given (bad numbers, bad delta times, hitches,
// limits or parameters changed at any moment), every pose it returns is finite, within the
// limits set on UAxisCommand, and moves each axis at most MaxSpeed per second with its speed
// changing at most MaxAcceleration per second, counted over the tick's delta time (a tick
// longer than MaxStepSeconds counts as MaxStepSeconds). Step it every tick from the game
// thread, one guard per rig.
//
// When a limit changes, the guard keeps the platform's fraction of its stroke, and the speed of
// that fraction, on every axis, so that no field of the command jumps; its speed and
// acceleration limits are for the limits it was engaged with, so that on the wire no field
// moves faster than they allow at those, whatever the limits have become. A park moves the
// fields as fast as they allow at those, at a raised limit too, so that it always ends within
// LongestParkSeconds.
USTRUCT(BlueprintType)
struct VELOMARSIXAXIS_API FVelomarMotionGuard
{
	GENERATED_BODY()

	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Velomar|Motion Guard")
	FVelomarGuardParameters Parameters;

	static constexpr double MaxStepSeconds = 0.1;

	// Native only: who this guard is to the module's platform, given when it first engages the
	// platform through the nodes; a copy is the same guard.
	int32 PlatformIdentity = 0;

	// The safe pose for this tick, from the asked one; one every tick, whatever the game does.
	void Step(const FVector& Move, const FVector& Rotate, double DeltaSeconds, FVector& OutMove, FVector& OutRotate);
	void Engage();
	// Brakes to a stop, then eases to neutral in ParkSeconds or the time the limits need.
	void Park();
	// The same in EmergencyParkSeconds or the time the limits need.
	void EmergencyPark();
	// Native only: the longest a park or an emergency park started now can take, in the time
	// the guard counts (each step's delta time, at most MaxStepSeconds): braking from the
	// fastest speed, then the ease from the far end of every stroke the limits in force allow,
	// and the limits' own ease once more to spare. Waiting for Parked longer than this is
	// waiting on a fault.
	double LongestParkSeconds();

	// Native only: takes over a platform that stands at a pose this guard did not send (a
	// tool's own commands, say), as the limits in force encode it, so that the next step or a
	// park starts from where the platform is. Engaged after it.
	void HoldAt(const FVector& Move, const FVector& Rotate);
	// Native only: how far from neutral each axis may go (move in mm, rotate in degrees), for a
	// caller that knows its whole motion ahead, such as a recording: the guard brakes in time to
	// stay within it, so that a motion it slows is never made larger than asked. A reach is a
	// distance, its sign ignored; an axis given zero or no number keeps its limit alone.
	void SetReach(const FVector& Move, const FVector& Rotate);
	// Native only: after a gap in sending longer than MaxStepSeconds the platform's controller
	// has held the last pose, so the platform stands still there: the next step starts from
	// rest, and a park under way eases from there anew.
	void Rest();
	// Native only: where the platform is, as it last got it: each axis in 1024ths of its limit
	// (move X, Y, Z, rotate X, Y, Z) and how fast those counts changed, per second. An axis the
	// guard did not leave there is taken from the wire, moving as sent, and a park under way
	// eases from there anew: the guard always starts from what the platform got.
	void Follow(const int32 (&Counts)[6], const double (&CountsPerSecond)[6]);
	// Keeps every pose the guard returns within each leg's stroke less MarginMm, for the rig
	// Geometry describes, by scaling the asked pose towards neutral as little as needed; the
	// speed and acceleration limits still hold. A geometry that describes no rig holds the
	// platform at neutral, with one warning.
	void LimitToWorkspace(const FVelomarRigGeometry& Geometry, double MarginMm);
	// Native only: no workspace limit from now on; the speed and acceleration limits still hold.
	void StopLimitingToWorkspace() { bLimitToWorkspace = false; }
	// Steps on which the workspace limit scaled a pose back.
	int32 GetWorkspaceLimitedCount() const { return WorkspaceLimited; }

	EVelomarGuardState GetState() const { return State; }
	// Asked poses with a NaN or an infinite component, and bad delta times: each held the last good pose.
	int32 GetRejectedInputCount() const { return RejectedInputs; }

private:
	const FVelomarGuardParameters& CheckedParameters();
	void FollowLimitChange(const double (&Limits)[6]);
	void KeepStoppable();
	void StartParking(double Seconds);
	void ReplanPark();
	void TakeEngagedLimits();
	// Each state's target for every axis, and how fast that target moves.
	void BrakingTargets(double Delta, double (&Targets)[6], double (&Rates)[6]);
	void ParkingTargets(double (&Targets)[6], double (&Rates)[6]);
	void EngagedTargets(double Delta, double (&Targets)[6], double (&Rates)[6]);

	// The parameters as given, to notice a change, and as used (a bad value replaced).
	FVelomarGuardParameters Given;
	FVelomarGuardParameters InUse;
	VelomarMotion::FRateLimiter Axes[6];
	double Elapsed = 0.0;
	double ParkAsked = 0.0;
	double ParkDuration = 0.0;
	// Where the park's quintic starts from rest.
	double ParkFrom[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	double LastGood[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	// Each axis's target of the last step, for how fast the target moves.
	double LastTarget[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	// SetReach's bounds; zero for none.
	double Reach[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	// The limits of the last step, to notice a change.
	double LastLimits[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	// The limits in force when engaged, which the speed and acceleration limits are given for.
	double EngagedLimits[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
	// Scales the six values of Pose towards neutral until every leg has the margin to spare;
	// returns the scale, 1 when the pose was within already.
	double WithinWorkspace(double (&Pose)[6]) const;
	// The margin left, beyond the one asked, at Pose, and at Fraction of the way from From to To.
	double SpareAt(const double (&Pose)[6]) const;
	double SpareOnLine(const double (&From)[6], const double (&To)[6], double Fraction) const;
	// The largest fraction of the way from From to To that is within the workspace; 0 when From is not.
	double LastFractionInside(const double (&From)[6], const double (&To)[6]) const;
	// Whether braking at Accelerations along the line of Rates stops the platform at Pose within the workspace.
	bool CanStopWithin(const double (&Pose)[6], const double (&Rates)[6], const double (&Accelerations)[6]) const;
	// After the limiter's step from Before, moving at BeforeRates: the step held back as far as
	// a stop within the workspace needs.
	void HoldWithinWorkspace(const double (&Before)[6], const double (&BeforeRates)[6], const double (&Accelerations)[6], double Delta);

	FVelomarRigModel Workspace = FVelomarRigModel(FVelomarRigGeometry());
	double WorkspaceMargin = 0.0;
	// The farthest platform joint from the platform's centre, mm: how much a turn may change a leg.
	double WorkspaceJointRadius = 0.0;
	bool bLimitToWorkspace = false;
	int32 WorkspaceLimited = 0;
	int32 RejectedInputs = 0;
	EVelomarGuardState State = EVelomarGuardState::Parked;
	bool bParametersChecked = false;
	// A park asked for while moving first brakes to a stop at the guard's acceleration.
	bool bParkBraking = false;
	// None yet just after engaging, or after a limit changed.
	bool bHasLastTarget = false;
	bool bHasLimits = false;
};
