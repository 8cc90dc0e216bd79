#!/usr/bin/env python3
"""Writes the artwork and presets the application ships in its resource folders. Each kind of
resource has its own function below, called from main(); only Python's standard library is used.

Run from anywhere: python3 scripts/generate-artwork.py
"""
import os
import plistlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "Resources")

# ---------------------------------------------------------------- filter looks

FILTER_NAME_KEY = "CIAttributeFilterName"

# Each look is a chain of filters the imaging engine provides, applied in order. Input values
# are text, as the look reader expects: colours "r g b a", vectors "[x y]", plain numbers.
FILTER_LOOKS = {
    "Sepia": [
        {FILTER_NAME_KEY: "CIColorMonochrome", "inputColor": "0.6 0.45 0.3 1", "inputIntensity": "1"},
        {FILTER_NAME_KEY: "CIColorControls", "inputContrast": "1.05"},
    ],
    "Black and White": [
        {FILTER_NAME_KEY: "CIColorControls", "inputSaturation": "0", "inputContrast": "1.15"},
    ],
    "Soft Focus": [
        {FILTER_NAME_KEY: "CIGaussianBlur", "inputRadius": "1.5"},
        {FILTER_NAME_KEY: "CIColorControls", "inputBrightness": "0.04", "inputContrast": "0.92"},
    ],
    "Cool": [
        {FILTER_NAME_KEY: "CIColorMonochrome", "inputColor": "0.45 0.6 0.9 1", "inputIntensity": "0.3"},
        {FILTER_NAME_KEY: "CIColorControls", "inputSaturation": "1.15"},
    ],
    "Warm": [
        {FILTER_NAME_KEY: "CIColorMonochrome", "inputColor": "0.95 0.7 0.45 1", "inputIntensity": "0.3"},
        {FILTER_NAME_KEY: "CIColorControls", "inputSaturation": "1.15"},
    ],
    "Vintage": [
        {FILTER_NAME_KEY: "CIColorControls", "inputSaturation": "0.6", "inputContrast": "0.9",
         "inputBrightness": "0.03"},
        {FILTER_NAME_KEY: "CIColorMonochrome", "inputColor": "0.8 0.65 0.45 1", "inputIntensity": "0.5"},
        {FILTER_NAME_KEY: "CIGaussianBlur", "inputRadius": "0.8"},
    ],
    "Sharpen": [
        {FILTER_NAME_KEY: "CISharpenLuminance", "inputSharpness": "1", "inputRadius": "2.5"},
    ],
    "Dream": [
        {FILTER_NAME_KEY: "CIGaussianBlur", "inputRadius": "4"},
        {FILTER_NAME_KEY: "CIColorControls", "inputSaturation": "1.3", "inputBrightness": "0.06",
         "inputContrast": "0.9"},
    ],
}


def write_filter_looks(resources_dir):
    """The looks of the filter menu: Resources/filter/<name>.iFilter, XML property lists."""
    folder = os.path.join(resources_dir, "filter")
    os.makedirs(folder, exist_ok=True)
    for name, chain in FILTER_LOOKS.items():
        with open(os.path.join(folder, name + ".iFilter"), "wb") as f:
            plistlib.dump({"Filters": chain}, f, fmt=plistlib.FMT_XML, sort_keys=True)


def main():
    write_filter_looks(RESOURCES)


if __name__ == "__main__":
    main()
