#pragma once

// The members of a project file around the timeline tree.  The tree's own
// keys belong to the model; the settings' to CProject.
namespace ProjectFileKeys {

inline constexpr char kAppClient[] = "appclient";
inline constexpr char kName[] = "name";
inline constexpr char kPlatform[] = "platform";
inline constexpr char kVersion[] = "version";

inline constexpr char kCaptionAttributes[] = "globalcaptionattributes";
inline constexpr char kAlignment[] = "alignment";
inline constexpr char kBackgroundColor[] = "backgroundcolor";
inline constexpr char kFontName[] = "fontname";
inline constexpr char kFontSize[] = "fontsize";
inline constexpr char kForegroundColor[] = "foregroundcolor";
inline constexpr char kOpacity[] = "opacity";
inline constexpr char kPosition[] = "position";
inline constexpr char kRed[] = "r";
inline constexpr char kGreen[] = "g";
inline constexpr char kBlue[] = "b";

inline constexpr char kMediaBin[] = "mediabin";
inline constexpr char kMediaSource[] = "src";
inline constexpr char kMediaType[] = "type";
// What the model's own media bin writes in place of "src".
inline constexpr char kMediaPathFallback[] = "path";

inline constexpr char kProjectSettings[] = "projectsettings";  // generation 5
inline constexpr char kCanvasSetting[] = "canvassetting";      // generations 3 and 4
inline constexpr char kProjectType[] = "projecttype";          // generation 5
inline constexpr char kProjectSetting[] = "projectsetting";    // generations 3 and 4
inline constexpr char kIsAutoSave[] = "isautosave";
inline constexpr char kIsZip[] = "iszip";

inline constexpr char kTimeline[] = "timeline";
inline constexpr char kTracks[] = "tracks";
inline constexpr char kElements[] = "telements";
inline constexpr char kElementType[] = "_type";
inline constexpr char kLayers[] = "attributesLayers";
inline constexpr char kBehaviors[] = "attributesBehaviors";
inline constexpr char kBehaviorPhases[3][32] = {"attributesInBehavior", "attributesDuringBehavior",
                                                "attributesOutBehavior"};
inline constexpr char kElementId[] = "id";
inline constexpr char kBehaviorId[] = "ID";

inline constexpr char kUsedPacks[] = "usedpacks";
inline constexpr char kPackTitle[] = "title";
inline constexpr char kUsedContents[] = "usedcontents";

// What this program writes and accepts.
inline constexpr char kProductName[] = "Pixalto Velmora";
inline constexpr char kFormerProductName[] = "Pixalto Montaro";
inline constexpr char kPlatformName[] = "Windows";
inline constexpr char kWriterVersion[] = "5.0.0.1278";
inline constexpr int kCurrentMajorVersion = 5;

} // namespace ProjectFileKeys
