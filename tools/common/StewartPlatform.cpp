/*
 * Hands poses to the plug-in's rig model in the engine's vector type and gathers its answers for
 * the six legs into the tools' own FLegState.
 */
#include "StewartPlatform.h"

#include "EngineVectors.h"

namespace Velomar
{
	FLegState LegsFor(const FVelomarRigModel& Rig, const FGamePose& Pose)
	{
		double Lengths[6];
		double Margins[6];
		Rig.LegLengths(ToEngine(Pose.Move), ToEngine(Pose.Rotate), Lengths);
		Rig.LegMargins(ToEngine(Pose.Move), ToEngine(Pose.Rotate), Margins);
		FLegState State;
		for (std::size_t Leg = 0; Leg < 6; ++Leg)
		{
			State.Lengths[Leg] = Lengths[Leg];
			// A margin of exactly zero still counts as within stroke; a single leg below it makes
			// the whole pose unreachable.
			State.WithinStroke[Leg] = Margins[Leg] >= 0.0;
			State.bReachable = State.bReachable && State.WithinStroke[Leg];
		}
		return State;
	}

	FVelomarRigModel::FPlacement PlacementFor(const FVelomarRigModel& Rig, const FGamePose& Pose)
	{
		return Rig.PlacementFor(ToEngine(Pose.Move), ToEngine(Pose.Rotate));
	}
}
