#include "VelomarRig.h"

#include "Math/UnrealMathUtility.h"
#include "MotionInputChecks.h"
#include "VelomarRigModel.h"

FString UVelomarRig::RigProblem(const FVelomarRigGeometry& Geometry)
{
	return FVelomarRigModel::Problem(Geometry);
}

TArray<double> UVelomarRig::LegLengths(const FVelomarRigGeometry& Geometry, const FVector& Move, const FVector& Rotate)
{
	const FVelomarRigModel Model(Geometry);
	TArray<double> Lengths;
	if (Model.IsValid())
	{
		double Legs[6];
		Model.LegLengths(Move, Rotate, Legs);
		for (const double Length : Legs)
		{
			Lengths.Add(Length);
		}
	}
	return Lengths;
}

bool UVelomarRig::IsPoseReachable(const FVelomarRigGeometry& Geometry, const FVector& Move, const FVector& Rotate, const double MarginMm)
{
	// A margin that is no number spares nothing it could be compared with, and no margin, however
	// negative, lets a pose that is no number, or a geometry that is no rig, reach anything.
	const FVelomarRigModel Model(Geometry);
	return Model.IsValid() && VelomarMotion::IsFiniteVector(Move) && VelomarMotion::IsFiniteVector(Rotate) && FMath::IsFinite(MarginMm)
		&& Model.TightestMargin(Move, Rotate) >= MarginMm;
}

double UVelomarRig::TightestLegMargin(const FVelomarRigGeometry& Geometry, const FVector& Move, const FVector& Rotate)
{
	return FVelomarRigModel(Geometry).TightestMargin(Move, Rotate);
}
