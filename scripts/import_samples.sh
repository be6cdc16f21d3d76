#!/usr/bin/env bash
# Imports every third-party sample of the shared data folder and writes the viewer's stills of each:
# OUT/NAME/ holds the import of NAME (its .xq2, clips, morph file and textures) and
# OUT/NAME/screenshots/ its stills; the CMU walk is also retargeted onto the avatar
# (OUT/avatar/avatar_Motion.xqa, with the map in scripts/maps). Each import's summary lines go to
# OUT/NAME/import.txt (with its warnings) and to the terminal.
# Usage: import_samples.sh BIN_DIR [REALDATA] [OUT]   (defaults: ../shared/realdata, build/samples)
set -euo pipefail
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
data="${2:-$here/../../shared/realdata}"
out="${3:-build/samples}"
[ -d "$data" ] || { echo "import_samples: no sample folder $data" >&2; exit 2; }
mkdir -p "$out"

samples=(gltf/CesiumMan.glb gltf/RiggedFigure.glb gltf/RiggedSimple.glb gltf/SimpleSkin/SimpleSkin.gltf
  gltf/cge_avatar/avatar.gltf gltf/quad_skin_assimp_export.glb
  morph/AnimatedMorphCube/AnimatedMorphCube.gltf morph/AnimatedMorphSphere/AnimatedMorphSphere.gltf
  morph/MorphPrimitivesTest/MorphPrimitivesTest.gltf morph/SimpleMorph/SimpleMorph.gltf
  bvh/cmu_walk.bvh bvh/01_01.bvh)
for sample in "${samples[@]}"; do
  name="$(basename "${sample%.*}")"
  rm -rf "${out:?}/$name"
  "$bin/xq2import" "$data/$sample" "$out/$name" 2>&1 | tee "$out/$name.import.txt"
done
"$bin/xq2import" --onto "$out/avatar/avatar.xq2" "$data/bvh/cmu_walk.bvh" \
  --map "$here/maps/cmu_onto_avatar.map" 2>&1 | tee -a "$out/avatar.import.txt"
for sample in "${samples[@]}"; do
  name="$(basename "${sample%.*}")"
  mv "$out/$name.import.txt" "$out/$name/import.txt"
  DISPLAY= "$here/run_viewer.sh" "$bin/animview" "$out/$name" >/dev/null
  echo "$out/$name/screenshots: $(ls "$out/$name/screenshots" | wc -l) stills"
done
