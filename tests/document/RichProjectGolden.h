#pragma once

// The rich project of ProjectFileTest as the writer puts it out, line breaks
// as LF, the test's home as $HOME and its picture's size and time as $SIZE
// and $TIME.
inline constexpr char kRichProjectGolden[] = R"golden({
   "appclient" : {
      "name" : "Pixalto Velmora",
      "platform" : "Windows",
      "version" : "5.0.0.1278"
   },
   "globalcaptionattributes" : {
      "alignment" : 2,
      "backgroundcolor" : {
         "b" : 0,
         "g" : 0,
         "r" : 0
      },
      "fontname" : "Liberation Sans",
      "fontsize" : 64,
      "foregroundcolor" : {
         "b" : 17,
         "g" : 34,
         "r" : 51
      },
      "opacity" : 100,
      "position" : 0
   },
   "mediabin" : [
      {
         "src" : "$HOME/projects/media/pic.png",
         "type" : 3
      },
      {
         "src" : "/nowhere/clip.mp4",
         "type" : 1
      },
      {
         "src" : "/nowhere/song.mp3",
         "type" : 2
      }
   ],
   "projectsettings" : {
      "backgroundcolor" : {
         "b" : 0,
         "g" : 0,
         "r" : 0
      },
      "framerate" : 3000,
      "height" : 720,
      "lockratio" : 0,
      "proxy" : 1,
      "scale" : {
         "scalefitchecked" : 1,
         "scaletext" : "100%",
         "scaletype" : 8,
         "scalevalue" : 100
      },
      "width" : 1280,
      "zoomoption" : 60
   },
   "projecttype" : {
      "isautosave" : 0,
      "iszip" : 0
   },
   "timeline" : {
      "duration" : 10.25,
      "leftselection" : 0.0,
      "playhead" : 0.0,
      "rightselection" : 0.0,
      "trackcount" : 4,
      "tracks" : [
         {
            "count" : 0,
            "defaultname" : "",
            "height" : 55,
            "index" : 0,
            "isdisable" : 0,
            "islock" : 0,
            "isvirtual" : 1,
            "name" : "",
            "telements" : []
         },
         {
            "count" : 3,
            "defaultname" : "Track 3",
            "height" : 55,
            "index" : 1,
            "isdisable" : 0,
            "islock" : 0,
            "isvirtual" : 0,
            "name" : "Track 3",
            "telements" : [
               {
                  "_type" : "IMAGE",
                  "attributesAnimations" : [],
                  "attributesBehaviors" : {
                     "attributesInBehavior" : {
                        "ID" : 4,
                        "easingFunc" : 2,
                        "speed" : 0.25
                     }
                  },
                  "attributesImage" : {
                     "internaldefault" : {
                        "internaloffsetx" : 0,
                        "internaloffsety" : 0,
                        "internalscalex" : 1.0,
                        "internalscaley" : 1.0
                     },
                     "opacity" : 100.0,
                     "transform" : {
                        "cropbottom" : 1.0,
                        "cropleft" : 0.0,
                        "cropright" : 1.0,
                        "croptop" : 0.0,
                        "szmatrixheight" : 0,
                        "szmatrixwidth" : 0,
                        "xoffset" : 0.0,
                        "xrotatevalue" : 0.0,
                        "xscale" : 1.0,
                        "yoffset" : 0.0,
                        "yrotatevalue" : 0.0,
                        "yscale" : 1.0,
                        "zrotatevalue" : 0.0
                     }
                  },
                  "attributesLayers" : [],
                  "attributesMediaFile" : {
                     "filename" : "$HOME/projects/media/pic.png",
                     "lastmodification" : "$TIME",
                     "size" : 99
                  },
                  "attributesTransitions" : [],
                  "begintimestamp" : 0.0,
                  "blendmode" : 0,
                  "endtimestamp" : 5.0
               },
               {
                  "_type" : "VIDEO",
                  "attributesAnimations" : [
                     {
                        "animationtype" : 34,
                        "begintimestamp" : 5.25,
                        "easingfunc" : 0,
                        "endanimationproperty" : {
                           "attributesImage" : {
                              "internaldefault" : {
                                 "internaloffsetx" : 0,
                                 "internaloffsety" : 0,
                                 "internalscalex" : 1.0,
                                 "internalscaley" : 1.0
                              },
                              "opacity" : 100.0,
                              "transform" : {
                                 "cropbottom" : 1.0,
                                 "cropleft" : 0.0,
                                 "cropright" : 1.0,
                                 "croptop" : 0.0,
                                 "szmatrixheight" : 0,
                                 "szmatrixwidth" : 0,
                                 "xoffset" : 0.0,
                                 "xrotatevalue" : 0.0,
                                 "xscale" : 1.0,
                                 "yoffset" : 0.0,
                                 "yrotatevalue" : 0.0,
                                 "yscale" : 1.0,
                                 "zrotatevalue" : 0.0
                              }
                           }
                        },
                        "endtimestamp" : 6.0,
                        "startanimationproperty" : {
                           "attributesImage" : {
                              "internaldefault" : {
                                 "internaloffsetx" : 0,
                                 "internaloffsety" : 0,
                                 "internalscalex" : 1.0,
                                 "internalscaley" : 1.0
                              },
                              "opacity" : 100.0,
                              "transform" : {
                                 "cropbottom" : 1.0,
                                 "cropleft" : 0.0,
                                 "cropright" : 1.0,
                                 "croptop" : 0.0,
                                 "szmatrixheight" : 0,
                                 "szmatrixwidth" : 0,
                                 "xoffset" : 0.0,
                                 "xrotatevalue" : 0.0,
                                 "xscale" : 1.0,
                                 "yoffset" : 0.0,
                                 "yrotatevalue" : 0.0,
                                 "yscale" : 1.0,
                                 "zrotatevalue" : 0.0
                              }
                           }
                        },
                        "type" : 0
                     }
                  ],
                  "attributesBehaviors" : null,
                  "attributesFreezeFrames" : [
                     {
                        "begintimestamp" : 6.0,
                        "endtimestamp" : 6.5
                     }
                  ],
                  "attributesImage" : {
                     "internaldefault" : {
                        "internaloffsetx" : 0,
                        "internaloffsety" : 0,
                        "internalscalex" : 1.0,
                        "internalscaley" : 1.0
                     },
                     "opacity" : 100.0,
                     "transform" : {
                        "cropbottom" : 1.0,
                        "cropleft" : 0.0,
                        "cropright" : 1.0,
                        "croptop" : 0.0,
                        "szmatrixheight" : 0,
                        "szmatrixwidth" : 0,
                        "xoffset" : 0.0,
                        "xrotatevalue" : 0.0,
                        "xscale" : 1.0,
                        "yoffset" : 0.0,
                        "yrotatevalue" : 0.0,
                        "yscale" : 1.0,
                        "zrotatevalue" : 0.0
                     }
                  },
                  "attributesLayers" : [
                     {
                        "index" : 0,
                        "layerproperties" : [
                           {
                              "begintimestamp" : 5.5,
                              "blue" : 11,
                              "brightness" : 0,
                              "endtimestamp" : 7.5,
                              "green" : 59,
                              "leftdock" : 0,
                              "red" : 30,
                              "rightdock" : 0
                           }
                        ],
                        "layertype" : 4,
                        "propertycount" : 1
                     },
                     {
                        "index" : 1,
                        "layerproperties" : [
                           {
                              "begintimestamp" : 5.5,
                              "endtimestamp" : 7.5,
                              "leftdock" : 0,
                              "lutfile" : "",
                              "rightdock" : 0
                           }
                        ],
                        "layertype" : 26,
                        "propertycount" : 1
                     },
                     {
                        "index" : 2,
                        "layerproperties" : [
                           {
                              "begintimestamp" : 5.0,
                              "endtimestamp" : 8.5,
                              "leftdock" : 1,
                              "rightdock" : 1,
                              "speedscalar" : 1.0
                           }
                        ],
                        "layertype" : 33,
                        "propertycount" : 1
                     }
                  ],
                  "attributesMediaFile" : {
                     "filename" : "/nowhere/clip.mp4",
                     "lastmodification" : "",
                     "size" : 0
                  },
                  "attributesTransitions" : [
                     {
                        "begintimestamp" : 0.0,
                        "connected" : 0,
                        "direction" : 0,
                        "endtimestamp" : 0.5,
                        "type" : 3
                     },
                     {
                        "begintimestamp" : 3.0,
                        "connected" : 0,
                        "direction" : 1,
                        "endtimestamp" : 3.5,
                        "type" : 3
                     }
                  ],
                  "begintimestamp" : 5.0,
                  "blendmode" : 0,
                  "endtimestamp" : 8.5,
                  "internalbegintimestamp" : 0.0,
                  "internalendtimestamp" : 0.0
               },
               {
                  "_type" : "TEXT",
                  "attributesAnimations" : [],
                  "attributesBehaviors" : null,
                  "attributesImage" : {
                     "internaldefault" : {
                        "internaloffsetx" : 0,
                        "internaloffsety" : 0,
                        "internalscalex" : 1.0,
                        "internalscaley" : 1.0
                     },
                     "opacity" : 100.0,
                     "transform" : {
                        "cropbottom" : 1.0,
                        "cropleft" : 0.0,
                        "cropright" : 1.0,
                        "croptop" : 0.0,
                        "szmatrixheight" : 0,
                        "szmatrixwidth" : 0,
                        "xoffset" : 0.0,
                        "xrotatevalue" : 0.0,
                        "xscale" : 1.0,
                        "yoffset" : 0.0,
                        "yrotatevalue" : 0.0,
                        "yscale" : 1.0,
                        "zrotatevalue" : 0.0
                     }
                  },
                  "attributesLayers" : [],
                  "attributesTransitions" : [],
                  "begintimestamp" : 8.5,
                  "blendmode" : 0,
                  "endtimestamp" : 10.25,
                  "textstyledata" : {
                     "fontMaxSizeScale" : 1.0,
                     "fontSizeScale" : 1.0,
                     "textAlignment" : 2,
                     "textFontColor" : null,
                     "textFontName" : null,
                     "textFontSize" : null,
                     "textPosition" : 0,
                     "textStyleBlendMode" : 0,
                     "textStyleContent" : "Hello",
                     "textStyleDefault" : 0,
                     "textStyleEditFrameHeight" : 0,
                     "textStyleEditFrameWidth" : 0,
                     "textStyleEffectBevel" : {
                        "angle" : 30.0,
                        "elevation" : 6,
                        "radius" : 7,
                        "weight" : 0.5
                     },
                     "textStyleEffectBlur" : {
                        "strength" : 11
                     },
                     "textStyleEffectInnerGlow" : {
                        "B" : 3,
                        "G" : 2,
                        "R" : 1,
                        "blendmode" : 1,
                        "blur" : 2,
                        "opacity" : 70,
                        "thickness" : 3
                     },
                     "textStyleEffectInnerShadow" : {
                        "B" : 6,
                        "G" : 5,
                        "R" : 4,
                        "angle" : 45.5,
                        "blendmode" : 2,
                        "blur" : 4,
                        "distance" : 5,
                        "opacity" : 60
                     },
                     "textStyleEffectOutline" : {
                        "B" : 9,
                        "G" : 8,
                        "R" : 7,
                        "blur" : 1,
                        "opacity" : 90,
                        "thickness" : 2
                     },
                     "textStyleEffectShadow" : {
                        "B" : 12,
                        "G" : 11,
                        "R" : 10,
                        "angle" : 135.0,
                        "blur" : 3,
                        "distance" : 8,
                        "opacity" : 50
                     },
                     "textStyleFilePath" : "",
                     "textStyleHorizontal" : 0,
                     "textStyleImagePath" : "",
                     "textStyleName" : "",
                     "textStyleOpacity" : 100.0,
                     "textStyleTransformData" : {
                        "textStyleCropBottom" : 1.0,
                        "textStyleCropLeft" : 0.0,
                        "textStyleCropRight" : 1.0,
                        "textStyleCropTop" : 0.0,
                        "textStyleXOffset" : 0.0,
                        "textStyleXRotate" : 0.0,
                        "textStyleXScale" : 1.0,
                        "textStyleYOffset" : 0.0,
                        "textStyleYRotate" : 0.0,
                        "textStyleYScale" : 1.0,
                        "textStyleZRotate" : 0.0
                     }
                  }
               }
            ]
         },
         {
            "count" : 2,
            "defaultname" : "Track 2",
            "height" : 55,
            "index" : 2,
            "isdisable" : 0,
            "islock" : 0,
            "isvirtual" : 0,
            "name" : "Voice over",
            "telements" : [
               {
                  "_type" : "AUDIO",
                  "attributesAudioControlPoints" : [
                     {
                        "default" : 1,
                        "percent" : 100,
                        "timestamp" : 0.0
                     },
                     {
                        "default" : 0,
                        "percent" : 80,
                        "timestamp" : 1.5
                     },
                     {
                        "default" : 0,
                        "percent" : 40,
                        "timestamp" : 6.0
                     }
                  ],
                  "attributesLayers" : [],
                  "attributesMediaFile" : {
                     "filename" : "/nowhere/song.mp3",
                     "lastmodification" : "",
                     "size" : 0
                  },
                  "begintimestamp" : 0.0,
                  "endtimestamp" : 8.0,
                  "internalbegintimestamp" : 0.0,
                  "internalendtimestamp" : 0.0,
                  "seperatedFlag" : 0
               },
               {
                  "_type" : "AUDIO",
                  "attributesAudioControlPoints" : [
                     {
                        "default" : 1,
                        "percent" : 100,
                        "timestamp" : 0.0
                     }
                  ],
                  "attributesLayers" : [],
                  "attributesMediaFile" : {
                     "filename" : "/nowhere/clip.mp4",
                     "lastmodification" : "",
                     "size" : 0
                  },
                  "begintimestamp" : 8.0,
                  "endtimestamp" : 9.0,
                  "internalbegintimestamp" : 0.0,
                  "internalendtimestamp" : 0.0,
                  "seperatedFlag" : 1
               }
            ]
         },
         {
            "count" : 3,
            "defaultname" : "Track 1",
            "height" : 55,
            "index" : 3,
            "isdisable" : 0,
            "islock" : 1,
            "isvirtual" : 0,
            "name" : "Track 1",
            "telements" : [
               {
                  "_type" : "CAPTION",
                  "attributes" : {
                     "text" : "Hi there\r\nsecond line\r\n",
                     "textAttribute" : [
                        {
                           "name" : 1,
                           "rangeEnd" : 4,
                           "rangeStart" : 2
                        }
                     ]
                  },
                  "begintimestamp" : 1.0,
                  "endtimestamp" : 2.0
               },
               {
                  "_type" : "OVERLAY",
                  "begintimestamp" : 2.0,
                  "endtimestamp" : 3.0,
                  "id" : 12
               },
               {
                  "_type" : "BLUR",
                  "annotationstyle" : 0,
                  "annotationtype" : 6,
                  "attributesAnnotation" : {
                     "degree" : 15,
                     "invert" : 0
                  },
                  "attributesImage" : {
                     "internaldefault" : {
                        "internaloffsetx" : 0,
                        "internaloffsety" : 0,
                        "internalscalex" : 1.0,
                        "internalscaley" : 1.0
                     },
                     "opacity" : 100.0,
                     "transform" : {
                        "cropbottom" : 1.0,
                        "cropleft" : 0.0,
                        "cropright" : 1.0,
                        "croptop" : 0.0,
                        "szmatrixheight" : 0,
                        "szmatrixwidth" : 0,
                        "xoffset" : 0.0,
                        "xrotatevalue" : 0.0,
                        "xscale" : 1.0,
                        "yoffset" : 0.0,
                        "yrotatevalue" : 0.0,
                        "yscale" : 1.0,
                        "zrotatevalue" : 0.0
                     }
                  },
                  "begintimestamp" : 3.1000000000000001,
                  "blendmode" : 0,
                  "endtimestamp" : 4.0
               }
            ]
         }
      ]
   }
}
)golden";
