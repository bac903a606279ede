#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "AxisCommand.generated.h"

// Motion commands to the platform's controller. Call these from the game thread only: the limits
// and the sender are module-wide state without locks. (Notes stand here, and the documentation
// comment below is empty, for the reasons UDPSender.h gives.)

/**
 *
 */
UCLASS()
class VELOMARSIXAXIS_API UAxisCommand : public UObject
{
	GENERATED_BODY()

public:
	UFUNCTION(BlueprintCallable, Category = "设置位移距离最大值(毫米)，根据实际表现调整，给平台的位移量应该在这个值的正负范围内")
	static void SetPositionLimit(FVector max);

	UFUNCTION(BlueprintCallable, Category = "设置旋转角度最大值(度)，根据实际表现调整，给平台的旋转度应该在这个值的正负范围内")
	static void SetRotationLimit(FVector max);

	UFUNCTION(BlueprintCallable, Category = "传动作数据。move.X正往后，负往前；move.Y正往左，负往右；move.Z正往上，负往下；rotate.X正左升右降，负左降右升；rotate.Y正前升后降，负前降后升；rotation.Z正向右旋，负向左旋")
	static void SetSendData(FVector move, FVector rotate);

	UFUNCTION(BlueprintCallable, Category = "刹车灯是否亮")
	static void SetStopData(bool isStop);

	// Native only: SetSendData, saying whether the command was sent (a failure is reported
	// on screen and in the log as for SetSendData).
	static bool SendMotion(const FVector& Move, const FVector& Rotate);

	// Native only: the limits in force, each component the magnitude that was set.
	static FVector GetPositionLimit();
	static FVector GetRotationLimit();

private:
	static FVector positionLimit;
	static FVector rotationLimit;
};
