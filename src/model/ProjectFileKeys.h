#pragma once

#include "platform/ProgramVersion.h"

// The keys of the project file, each spelled once: the document's reader and
// writer, the model's elements and properties, the media bin and the
// converter of the oldest projects all take them from here.  A key that
// means different things in different objects ("type", "opacity") is still
// one constant; the comments say where it stands.
namespace ProjectFileKeys {

// The file around the timeline tree.
inline constexpr char kAppClient[] = "appclient";
inline constexpr char kName[] = "name";  // also a track's and a caption run's
inline constexpr char kPlatform[] = "platform";
inline constexpr char kVersion[] = "version";

inline constexpr char kCaptionAttributes[] = "globalcaptionattributes";
inline constexpr char kAlignment[] = "alignment";
inline constexpr char kBackgroundColor[] = "backgroundcolor";  // also the canvas's
inline constexpr char kFontName[] = "fontname";
inline constexpr char kFontSize[] = "fontsize";
inline constexpr char kForegroundColor[] = "foregroundcolor";
inline constexpr char kOpacity[] = "opacity";  // also a placement's and a text effect's
inline constexpr char kPosition[] = "position";
inline constexpr char kR[] = "r";
inline constexpr char kG[] = "g";
inline constexpr char kB[] = "b";

inline constexpr char kMediaBin[] = "mediabin";
inline constexpr char kMediaSource[] = "src";
// 1 in a recovery copy's entry whose file an import was still checking: it
// is checked again, as an import, when the copy is opened.
inline constexpr char kPendingCheck[] = "pending";
// A media bin entry's kind, a transition's kind, an animation's kind.
inline constexpr char kType[] = "type";
// Read in place of "src" when an entry has none.
inline constexpr char kMediaPathFallback[] = "path";
inline constexpr char kSize[] = "size";                  // also a media file's
inline constexpr char kLastModification[] = "lastmodification";  // also a media file's
inline constexpr char kDuration[] = "duration";          // also the timeline's and, in frames, an old element's

inline constexpr char kProjectSettings[] = "projectsettings";  // generation 5
inline constexpr char kCanvasSetting[] = "canvassetting";      // generations 3 and 4
inline constexpr char kProjectType[] = "projecttype";          // generation 5
inline constexpr char kProjectSetting[] = "projectsetting";    // generations 3 and 4
inline constexpr char kIsAutoSave[] = "isautosave";
inline constexpr char kIsZip[] = "iszip";
inline constexpr char kOriginalPath[] = "originalpath"; // an auto-save copy's own project file

// The project's settings.
inline constexpr char kWidth[] = "width";    // also a media bin entry's and a filter's
inline constexpr char kHeight[] = "height";  // also a track's, a media bin entry's and a filter's
inline constexpr char kLockRatio[] = "lockratio";
inline constexpr char kFrameRate[] = "framerate";
inline constexpr char kZoomOption[] = "zoomoption";
inline constexpr char kProxy[] = "proxy";
inline constexpr char kScale[] = "scale";
inline constexpr char kScaleFitChecked[] = "scalefitchecked";
inline constexpr char kScaleText[] = "scaletext";
inline constexpr char kScaleType[] = "scaletype";
inline constexpr char kScaleValue[] = "scalevalue";
inline constexpr char kDimensionPreset[] = "dimensionpreset";  // generation 3
inline constexpr char kEditRate[] = "editrate";                // generation 3

// The timeline and its tracks.
inline constexpr char kTimeline[] = "timeline";
inline constexpr char kLeftSelection[] = "leftselection";
inline constexpr char kRightSelection[] = "rightselection";
inline constexpr char kPlayhead[] = "playhead";
inline constexpr char kTrackCount[] = "trackcount";
inline constexpr char kTracks[] = "tracks";
inline constexpr char kCount[] = "count";
inline constexpr char kIndex[] = "index";  // also a layer row's and a text style run's
inline constexpr char kDefaultName[] = "defaultname";
inline constexpr char kIsLock[] = "islock";
inline constexpr char kIsDisable[] = "isdisable";
inline constexpr char kIsVirtual[] = "isvirtual";
inline constexpr char kElements[] = "telements";

// An element.
inline constexpr char kElementType[] = "_type";
inline constexpr char kBeginTimestamp[] = "begintimestamp";  // also a property's
inline constexpr char kEndTimestamp[] = "endtimestamp";      // also a property's
// Generations 3 and 4 misspell a layer property's end so.
inline constexpr char kEndTimestampMisspelt[] = "entimestamp";
inline constexpr char kElementId[] = "id";  // an overlay's item
inline constexpr char kInternalBeginTimestamp[] = "internalbegintimestamp";
inline constexpr char kInternalEndTimestamp[] = "internalendtimestamp";
inline constexpr char kInternalDuration[] = "internalduration";  // generations 3 and 4, in frames
inline constexpr char kMediaFile[] = "attributesMediaFile";
inline constexpr char kFileName[] = "filename";
inline constexpr char kAudioEnable[] = "audioEnable";
inline constexpr char kSeparatedFlag[] = "seperatedFlag";  // misspelt in every generation
inline constexpr char kAnnotationType[] = "annotationtype";
inline constexpr char kAnnotationStyle[] = "annotationstyle";
inline constexpr char kBlendMode[] = "blendmode";  // also a text effect's

// A caption's text and its runs.
inline constexpr char kAttributes[] = "attributes";
inline constexpr char kText[] = "text";
inline constexpr char kTextAttribute[] = "textAttribute";
inline constexpr char kRangeStart[] = "rangeStart";
inline constexpr char kRangeEnd[] = "rangeEnd";

// The rows of layer properties.
inline constexpr char kLayers[] = "attributesLayers";
inline constexpr char kLayerType[] = "layertype";
inline constexpr char kPropertyCount[] = "propertycount";
inline constexpr char kLayerProperties[] = "layerproperties";
inline constexpr char kLeftDock[] = "leftdock";
inline constexpr char kRightDock[] = "rightdock";
inline constexpr char kSpeedScalar[] = "speedscalar";

// A placement (image property).
inline constexpr char kImage[] = "attributesImage";
inline constexpr char kTransform[] = "transform";
inline constexpr char kXRotateValue[] = "xrotatevalue";
inline constexpr char kYRotateValue[] = "yrotatevalue";
inline constexpr char kZRotateValue[] = "zrotatevalue";
inline constexpr char kXOffset[] = "xoffset";
inline constexpr char kYOffset[] = "yoffset";
inline constexpr char kXScale[] = "xscale";
inline constexpr char kYScale[] = "yscale";
inline constexpr char kCropLeft[] = "cropleft";
inline constexpr char kCropTop[] = "croptop";
inline constexpr char kCropRight[] = "cropright";
inline constexpr char kCropBottom[] = "cropbottom";
inline constexpr char kMatrixWidth[] = "szmatrixwidth";
inline constexpr char kMatrixHeight[] = "szmatrixheight";
inline constexpr char kInternalDefault[] = "internaldefault";
inline constexpr char kInternalScaleX[] = "internalscalex";
inline constexpr char kInternalScaleY[] = "internalscaley";
inline constexpr char kInternalOffsetX[] = "internaloffsetx";
inline constexpr char kInternalOffsetY[] = "internaloffsety";
inline constexpr char kInternalZoomNum[] = "internalzoomnum";
inline constexpr char kInternalZoomDen[] = "internalzoomden";
// Generation 3 holds a placement as a matrix and a rotation.
inline constexpr char kMatrix11[] = "matrix_11";
inline constexpr char kMatrix12[] = "matrix_12";
inline constexpr char kMatrix21[] = "matrix_21";
inline constexpr char kMatrix22[] = "matrix_22";
inline constexpr char kMatrix31[] = "matrix_31";
inline constexpr char kMatrix32[] = "matrix_32";
inline constexpr char kRotation[] = "rotation";

// Animations.
inline constexpr char kAnimations[] = "attributesAnimations";
inline constexpr char kAnimationType[] = "animationtype";
inline constexpr char kEasingFunction[] = "easingfunc";
inline constexpr char kStartAnimationProperty[] = "startanimationproperty";
inline constexpr char kEndAnimationProperty[] = "endanimationproperty";
inline constexpr char kStartImageProperty[] = "startimageproperty";  // generation 4
inline constexpr char kEndImageProperty[] = "endimageproperty";      // generation 4

// Transitions.
inline constexpr char kTransitions[] = "attributesTransitions";
inline constexpr char kDirection[] = "direction";
inline constexpr char kConnected[] = "connected";
inline constexpr char kConnectionKey[] = "connectionkey";  // generations 3 and 4

// Behaviours.
inline constexpr char kBehaviors[] = "attributesBehaviors";
inline constexpr char kBehaviorsV4[] = "attributesBehavior";  // generation 4
inline constexpr char kBehaviorPhases[3][32] = {"attributesInBehavior", "attributesDuringBehavior",
                                                "attributesOutBehavior"};
inline constexpr char kBehaviorId[] = "ID";
inline constexpr char kSpeed[] = "speed";
inline constexpr char kBehaviorEasing[] = "easingFunc";
inline constexpr char kLoopTime[] = "loopTime";
inline constexpr char kLoop[] = "loop";
inline constexpr char kLoopForever[] = "bLoopForever";

// Sound envelopes and freeze frames.
inline constexpr char kAudioControlPoints[] = "attributesAudioControlPoints";
inline constexpr char kPercent[] = "percent";
inline constexpr char kTimestamp[] = "timestamp";
inline constexpr char kDefault[] = "default";
inline constexpr char kFreezeFrames[] = "attributesFreezeFrames";

// Annotations.
inline constexpr char kAnnotation[] = "attributesAnnotation";
// What generation 4 writes for it.
inline constexpr char kAnnotationMisspelt[] = "atrributesAnnotation";
inline constexpr char kDegree[] = "degree";  // also a filter's
inline constexpr char kInvert[] = "invert";  // also a filter's

// A text's style (also the text style preset files).
inline constexpr char kTextStyleData[] = "textstyledata";
inline constexpr char kTextStyleEditFrameWidth[] = "textStyleEditFrameWidth";
inline constexpr char kTextStyleEditFrameHeight[] = "textStyleEditFrameHeight";
inline constexpr char kTextStyleDefault[] = "textStyleDefault";
inline constexpr char kTextStyleHorizontal[] = "textStyleHorizontal";
inline constexpr char kTextStyleName[] = "textStyleName";
inline constexpr char kTextStyleNameKey[] = "textStyleNameKey";
inline constexpr char kTextStyleContent[] = "textStyleContent";
inline constexpr char kTextStyleImagePath[] = "textStyleImagePath";
inline constexpr char kTextStyleFilePath[] = "textStyleFilePath";
inline constexpr char kTextStyleBlendMode[] = "textStyleBlendMode";
inline constexpr char kTextStyleOpacity[] = "textStyleOpacity";
inline constexpr char kTextStyleTransformData[] = "textStyleTransformData";
inline constexpr char kTextStyleXRotate[] = "textStyleXRotate";
inline constexpr char kTextStyleYRotate[] = "textStyleYRotate";
inline constexpr char kTextStyleZRotate[] = "textStyleZRotate";
inline constexpr char kTextStyleXOffset[] = "textStyleXOffset";
inline constexpr char kTextStyleYOffset[] = "textStyleYOffset";
inline constexpr char kTextStyleXScale[] = "textStyleXScale";
inline constexpr char kTextStyleYScale[] = "textStyleYScale";
inline constexpr char kTextStyleCropTop[] = "textStyleCropTop";
inline constexpr char kTextStyleCropLeft[] = "textStyleCropLeft";
inline constexpr char kTextStyleCropBottom[] = "textStyleCropBottom";
inline constexpr char kTextStyleCropRight[] = "textStyleCropRight";
inline constexpr char kFontMaxSizeScale[] = "fontMaxSizeScale";
inline constexpr char kFontSizeScale[] = "fontSizeScale";
inline constexpr char kTextFontName[] = "textFontName";
inline constexpr char kTextFontSize[] = "textFontSize";
inline constexpr char kTextFontColor[] = "textFontColor";
inline constexpr char kRunFontName[] = "fontName";
inline constexpr char kRunFontSize[] = "fontSize";
inline constexpr char kRunFontDefaultSize[] = "fontDefaultSize";
inline constexpr char kRunFontMaxSize[] = "fontMaxSize";
inline constexpr char kStartIndex[] = "startIndex";
inline constexpr char kEndIndex[] = "endIndex";
inline constexpr char kStyleR[] = "R";
inline constexpr char kStyleG[] = "G";
inline constexpr char kStyleB[] = "B";
inline constexpr char kTextBold[] = "textBold";
inline constexpr char kTextItalic[] = "textItalic";
inline constexpr char kTextUnderline[] = "textUnderline";
inline constexpr char kTextStrikethrough[] = "textStrikethrough";
inline constexpr char kTextAlignment[] = "textAlignment";
inline constexpr char kTextPosition[] = "textPosition";
inline constexpr char kTextStyleEffectInnerGlow[] = "textStyleEffectInnerGlow";
inline constexpr char kTextStyleEffectInnerShadow[] = "textStyleEffectInnerShadow";
inline constexpr char kTextStyleEffectBevel[] = "textStyleEffectBevel";
inline constexpr char kTextStyleEffectOutline[] = "textStyleEffectOutline";
inline constexpr char kTextStyleEffectBlur[] = "textStyleEffectBlur";
inline constexpr char kTextStyleEffectShadow[] = "textStyleEffectShadow";
// The effects' members; the filters share some of them.
inline constexpr char kThickness[] = "thickness";
inline constexpr char kBlur[] = "blur";
inline constexpr char kDistance[] = "distance";
inline constexpr char kAngle[] = "angle";
inline constexpr char kElevation[] = "elevation";
inline constexpr char kRadius[] = "radius";
inline constexpr char kWeight[] = "weight";
inline constexpr char kStrength[] = "strength";

// The filter parameters the properties read by name; every filter key is
// a row of its kind in core/FilterKinds.h.
inline constexpr char kRed[] = "red";
inline constexpr char kGreen[] = "green";
inline constexpr char kBlue[] = "blue";
inline constexpr char kLutFile[] = "lutfile";
inline constexpr char kTolerance[] = "tolerance";
inline constexpr char kSoftness[] = "softness";
inline constexpr char kLeft[] = "left";
inline constexpr char kTop[] = "top";

// What the packs list.
inline constexpr char kUsedPacks[] = "usedpacks";
inline constexpr char kPackTitle[] = "title";
inline constexpr char kUsedContents[] = "usedcontents";

// What this program writes and accepts.
inline constexpr char kProductName[] = "Pixalto Velmora";
inline constexpr char kFormerProductName[] = "Pixalto Montaro";
inline constexpr char kPlatformName[] = "Windows";
inline constexpr const char* kWriterVersion = platform::kProgramVersion;
inline constexpr int kCurrentMajorVersion = 5;

} // namespace ProjectFileKeys
