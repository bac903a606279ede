using UnrealBuildTool;

public class VelomarSixAxis : ModuleRules
{
	public VelomarSixAxis(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;

		// Each file compiles on its own, so a missing include shows here and not in a user's build.
		bUseUnity = false;

		// The public headers name Core and CoreUObject types, and the platform component Engine's.
		PublicDependencyModuleNames.AddRange(new string[] { "Core", "CoreUObject", "Engine" });
		PrivateDependencyModuleNames.AddRange(new string[] { "Sockets", "Networking" });
	}
}
