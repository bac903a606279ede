#include "VelomarRigModel.h"

#include "Math/UnrealMathUtility.h"
#include "MotionInputChecks.h"

namespace
{
	constexpr int32 Legs = 6;

	FVector OnCircle(const double Radius, const double Degrees)
	{
		const double Radians = FMath::DegreesToRadians(Degrees);
		return FVector(Radius * FMath::Cos(Radians), Radius * FMath::Sin(Radians), 0.0);
	}

	// The pin's rotation in the base's frame: roll about X as given; front up is a negative
	// turn about Y (left), and a turn to the right a negative turn about Z (up). Its sines and
	// cosines once per pose, for all six joints.
	struct FTurn
	{
		explicit FTurn(const FVector& Rotate)
		{
			FMath::SinCos(&SinRoll, &CosRoll, FMath::DegreesToRadians(Rotate.X));
			FMath::SinCos(&SinPitch, &CosPitch, FMath::DegreesToRadians(-Rotate.Y));
			FMath::SinCos(&SinYaw, &CosYaw, FMath::DegreesToRadians(-Rotate.Z));
		}

		FVector Apply(const FVector& P) const
		{
			const FVector AfterX(P.X, P.Y * CosRoll - P.Z * SinRoll, P.Y * SinRoll + P.Z * CosRoll);
			const FVector AfterY(AfterX.X * CosPitch + AfterX.Z * SinPitch, AfterX.Y, -AfterX.X * SinPitch + AfterX.Z * CosPitch);
			return FVector(AfterY.X * CosYaw - AfterY.Y * SinYaw, AfterY.X * SinYaw + AfterY.Y * CosYaw, AfterY.Z);
		}

		double SinRoll = 0.0;
		double CosRoll = 1.0;
		double SinPitch = 0.0;
		double CosPitch = 1.0;
		double SinYaw = 0.0;
		double CosYaw = 1.0;
	};

	double Distance(const FVector& A, const FVector& B)
	{
		const double DX = A.X - B.X;
		const double DY = A.Y - B.Y;
		const double DZ = A.Z - B.Z;
		return FMath::Sqrt(DX * DX + DY * DY + DZ * DZ);
	}

	// A kilometre: longer than any rig, and short enough that every square the model takes of
	// a length stays a finite number, so that no leg's margin is ever NaN.
	constexpr double LongestLengthMm = 1e6;

	FString LengthProblem(const double Value, const TCHAR* const Name)
	{
		return (FMath::IsFinite(Value) && Value > 0.0 && Value <= LongestLengthMm)
			? FString()
			: FString::Printf(TEXT("%s must be a finite number above 0 and at most %.0f mm"), Name, LongestLengthMm);
	}

	FString AnglesProblem(const TArray<double>& Angles, const TCHAR* const Name)
	{
		if (Angles.Num() != Legs)
		{
			return FString::Printf(TEXT("%s must hold six angles, one for each leg, not %d"), Name, Angles.Num());
		}
		for (int32 Leg = 0; Leg < Legs; ++Leg)
		{
			if (!FMath::IsFinite(Angles[Leg]))
			{
				return FString::Printf(TEXT("%s must hold finite numbers"), Name);
			}
			for (int32 Other = 0; Other < Leg; ++Other)
			{
				// Compared by place, so that angles a whole turn apart count as one; on a circle of
				// one millimetre, so that a tiny radius is not taken for joints in one place.
				if (Distance(OnCircle(1.0, Angles[Leg]), OnCircle(1.0, Angles[Other])) < 1e-9)
				{
					return FString::Printf(TEXT("%s puts joints %d and %d in one place"), Name, Other + 1, Leg + 1);
				}
			}
		}
		return FString();
	}
}

FVelomarRigModel::FVelomarRigModel(const FVelomarRigGeometry& Geometry)
	: NeutralHeight(Geometry.NeutralHeight)
	, Stroke(Geometry.Stroke)
	, bValid(Problem(Geometry).IsEmpty())
{
	for (int32 Leg = 0; Leg < Legs && bValid; ++Leg)
	{
		BaseJoints[Leg] = OnCircle(Geometry.BaseRadius, Geometry.BaseAngles[Leg]);
		PlatformJoints[Leg] = OnCircle(Geometry.PlatformRadius, Geometry.PlatformAngles[Leg]);
		const FVector Top = PlatformJoints[Leg];
		NeutralLengths[Leg] = Distance(FVector(Top.X, Top.Y, Top.Z + NeutralHeight), BaseJoints[Leg]);
	}
}

FString FVelomarRigModel::Problem(const FVelomarRigGeometry& Geometry)
{
	const FString Problems[] = {LengthProblem(Geometry.BaseRadius, TEXT("BaseRadius")),
		LengthProblem(Geometry.PlatformRadius, TEXT("PlatformRadius")), AnglesProblem(Geometry.BaseAngles, TEXT("BaseAngles")),
		AnglesProblem(Geometry.PlatformAngles, TEXT("PlatformAngles")), LengthProblem(Geometry.NeutralHeight, TEXT("NeutralHeight")),
		LengthProblem(Geometry.Stroke, TEXT("Stroke"))};
	for (const FString& Found : Problems)
	{
		if (!Found.IsEmpty())
		{
			return Found;
		}
	}
	double Shortest = TNumericLimits<double>::Max();
	for (int32 Leg = 0; Leg < Legs; ++Leg)
	{
		const FVector Base = OnCircle(Geometry.BaseRadius, Geometry.BaseAngles[Leg]);
		const FVector OnPlatform = OnCircle(Geometry.PlatformRadius, Geometry.PlatformAngles[Leg]);
		const FVector Top(OnPlatform.X, OnPlatform.Y, Geometry.NeutralHeight);
		Shortest = FMath::Min(Shortest, Distance(Top, Base));
	}
	// Half the stroke either way: a leg cannot shorten by more than it is long.
	if (Geometry.Stroke >= Shortest)
	{
		return FString::Printf(TEXT("Stroke must be shorter than the shortest leg at neutral, %.1f mm"), Shortest);
	}
	return FString();
}

FVector FVelomarRigModel::Placed(const FVector& Turned, const FVector& Move) const
{
	// move.X is positive backward, against the frame's X.
	return FVector(Turned.X - Move.X, Turned.Y + Move.Y, Turned.Z + NeutralHeight + Move.Z);
}

void FVelomarRigModel::LegLengths(const FVector& Move, const FVector& Rotate, double (&OutLengths)[6]) const
{
	const FTurn Turn(Rotate);
	for (int32 Leg = 0; Leg < Legs; ++Leg)
	{
		OutLengths[Leg] = Distance(Placed(Turn.Apply(PlatformJoints[Leg]), Move), BaseJoints[Leg]);
	}
}

void FVelomarRigModel::LegMargins(const FVector& Move, const FVector& Rotate, double (&OutMargins)[6]) const
{
	// Tested by bits first: fast floating-point math may fold a NaN comparison away.
	if (!bValid || !VelomarMotion::IsFiniteVector(Move) || !VelomarMotion::IsFiniteVector(Rotate))
	{
		for (double& Margin : OutMargins)
		{
			Margin = -TNumericLimits<double>::Max();
		}
		return;
	}
	double Lengths[6];
	LegLengths(Move, Rotate, Lengths);
	for (int32 Leg = 0; Leg < Legs; ++Leg)
	{
		OutMargins[Leg] = Stroke / 2.0 - FMath::Abs(Lengths[Leg] - NeutralLengths[Leg]);
	}
}

double FVelomarRigModel::TightestMargin(const FVector& Move, const FVector& Rotate) const
{
	double Margins[6];
	LegMargins(Move, Rotate, Margins);
	double Tightest = Margins[0];
	for (const double Margin : Margins)
	{
		Tightest = FMath::Min(Tightest, Margin);
	}
	return Tightest;
}

FVelomarRigModel::FPlacement FVelomarRigModel::PlacementFor(const FVector& Move, const FVector& Rotate) const
{
	const FTurn Turn(Rotate);
	FPlacement Placement;
	Placement.Centre = Placed(FVector(0.0, 0.0, 0.0), Move);
	Placement.Axes[0] = Turn.Apply(FVector(1.0, 0.0, 0.0));
	Placement.Axes[1] = Turn.Apply(FVector(0.0, 1.0, 0.0));
	Placement.Axes[2] = Turn.Apply(FVector(0.0, 0.0, 1.0));
	for (int32 Leg = 0; Leg < Legs; ++Leg)
	{
		Placement.Joints[Leg] = Placed(Turn.Apply(PlatformJoints[Leg]), Move);
	}
	return Placement;
}
