// The filters the imaging layer provides by name, with the filter framework's own names, input
// keys and defaults, so that stored looks and image-editing packages read the same. Every
// number input is a plain number; ranges are (minimum, maximum / slider minimum...maximum).
//
// | Name                      | Inputs: default (min, max / slider) identity         | Result
// |---------------------------|------------------------------------------------------|-----------------------------
// | "CIColorControls"         | inputImage; inputSaturation 1 (0, - / 0...2) 1;      | on unpremultiplied colour:
// |                           | inputBrightness 0 (-1, - / -1...1) 0;               | mix(luma, c, saturation),
// |                           | inputContrast 1 (0, - / 0.25...4) 1                 | + brightness, then
// |                           |                                                      | (c - 0.5) x contrast + 0.5
// | "CIExposureAdjust"        | inputImage; inputEV 0.5 (-, - / -10...10) 0          | colour x 2^EV
// | "CISharpenLuminance"      | inputImage; inputSharpness 0.4 (0, - / 0...2) 0;     | colour + sharpness x (luma -
// |                           | inputRadius 1.69 (0, - / 0...20)                     | luma blurred by radius);
// |                           |                                                      | chroma unchanged; radii
// |                           |                                                      | above 100 clamped (logged)
// | "CIColorInvert"           | inputImage                                           | 1 - colour (unpremultiplied)
// | "CIColorMonochrome"       | inputImage; inputColor (0.6 0.45 0.3 1);             | luma overlaid on the colour,
// |                           | inputIntensity 1 (0, - / 0...1) 0                    | mixed with the input by
// |                           |                                                      | intensity
// | "CIHueAdjust"             | inputImage; inputAngle 0 (-, - / -pi...pi) 0         | colour turned by the angle
// |                           |                                                      | (radians) about the grey axis
// | "CIGaussianBlur"          | inputImage; inputRadius 10 (0, - / 0...100) 0        | Gaussian of that standard
// |                           |                                                      | deviation; extent grows by
// |                           |                                                      | ceil(3 x radius)
// | "CIMotionBlur"            | inputImage; inputRadius 20 (0, - / 0...100) 0;       | mean over the segment of
// |                           | inputAngle 0 (-, - / -pi...pi)                       | length 2 x radius through the
// |                           |                                                      | pixel at the angle; extent
// |                           |                                                      | grows by the radius along it;
// |                           |                                                      | radii above 1000 clamped
// | "CIZoomBlur"              | inputImage; inputCenter [150 150];                   | mean over the segment from
// |                           | inputAmount 20 (0, - / 0...200) 0                    | the pixel towards the centre
// |                           |                                                      | of length amount x distance
// |                           |                                                      | / 100 (at most the distance,
// |                           |                                                      | and at most 1000 pixels)
// | "CIBumpDistortion"        | inputImage; inputCenter [150 150];                   | inside the radius, with
// |                           | inputRadius 300 (0, - / 0...600);                    | t = r / radius, the pixel at
// |                           | inputScale 0.5 (-, - / -1...1) 0                     | c + (p - c)(1 - scale (1-t)^2)
// | "CIPinchDistortion"       | inputImage; inputCenter [150 150];                   | inside, the pixel at distance
// |                           | inputRadius 300 (0, - / 0...1000);                   | radius x t^(1 / (1 + scale))
// |                           | inputScale 0.5 (0, 2 / 0...2) 0                      | from c, same direction
// | "CITwirlDistortion"       | inputImage; inputCenter [150 150];                   | inside, turned about c
// |                           | inputRadius 300 (0, - / 0...500);                    | (counter-clockwise) by
// |                           | inputAngle pi (-, - / -4pi...4pi) 0                  | angle x (1 - t)^2
// | "CIVortexDistortion"      | inputImage; inputCenter [150 150];                   | inside, turned about c by
// |                           | inputRadius 300 (0, - / 0...800);                    | angle x (1 - t)^4
// |                           | inputAngle 56.55 (-, - / -30pi...30pi) 0             |
// | "CIBloom"                 | inputImage; inputRadius 10 (0, - / 0...100);         | input + intensity x its
// |                           | inputIntensity 1 (0, - / 0...1) 0                    | Gaussian blur of the radius,
// |                           |                                                      | alpha at most 1; extent that
// |                           |                                                      | of the blur
// | "CIMaskToAlpha"           | inputImage                                           | white whose alpha is the
// |                           |                                                      | input's luma (premultiplied:
// |                           |                                                      | all four = luma x alpha)
// | "CIWhitePointAdjust"      | inputImage; inputColor (1 1 1 1), the identity       | colour x the colour's, alpha
// |                           |                                                      | kept
// | "CIAffineTransform"       | inputImage; inputTransform identity                  | the image moved (bilinear)
// | "CIAffineClamp"           | inputImage; inputTransform identity                  | edge pixels repeated without
// |                           |                                                      | end, then moved (infinite)
// | "CICrop"                  | inputImage; inputRectangle infinite [x y w h]        | the image within the rectangle
// | "CISourceOverCompositing" | inputImage, inputBackgroundImage                     | image + background x (1 - a)
// | "CIMultiplyCompositing"   | inputImage, inputBackgroundImage                     | s.d + s(1 - da) + d(1 - sa);
// |                           |                                                      | alpha sa + da - sa.da
// | "CIBlendWithMask"         | inputImage, inputBackgroundImage, inputMaskImage     | mix(background, image,
// |                           |                                                      | the mask's green)
// | "CIConstantColorGenerator"| inputColor (1 0 0 1)                                 | the colour everywhere
// | "CIRadialGradient"        | inputCenter [150 150]; inputRadius0 5 (0, - / 0...800);| inputColor0 within radius 0,
// |                           | inputRadius1 100 (0, - / 0...800);                   | inputColor1 beyond radius 1,
// |                           | inputColor0 (1 1 1 1); inputColor1 (0 0 0 1)         | linear between (infinite)
//
// Distortions sample bilinearly, leave everything outside the radius alone and keep their input's
// extent; distortion radii above 10^6 are clamped. Blurs and distortions of infinite images
// (clamped or mirror-tiled pictures) ask their input for finite regions only.
//
// Luma weights are (0.2125, 0.7154, 0.0721). Colours are worked on as the pixels hold them
// (no colour management). Inputs at their identity values give back the input image itself.
// The compositing filters and the blend answer nil without inputImage; a missing background
// counts as transparent. The others answer nil without inputImage (generators need none).
#pragma once

#include "Platform/Imaging/Filter.h"

#include <map>
#include <utility>

// The factories and attributes of the filters above, keyed by name (the registry's seed).
std::map<QString, std::pair<Filter::Factory, FilterAttributes>> builtInFilterRegistrations();
