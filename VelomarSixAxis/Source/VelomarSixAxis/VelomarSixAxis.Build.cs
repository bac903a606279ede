using UnrealBuildTool;

public class VelomarSixAxis : ModuleRules
{
	public VelomarSixAxis(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;

		// Each file compiles on its own, so a missing include shows here and not in a user's build.
		bUseUnity = false;

		// The public headers name only Core and CoreUObject types.
		PublicDependencyModuleNames.AddRange(new string[] { "Core", "CoreUObject" });
		PrivateDependencyModuleNames.AddRange(new string[] { "Engine", "Sockets", "Networking" });
	}
}
