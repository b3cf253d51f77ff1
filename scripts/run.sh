#!/usr/bin/env bash
# Starts zeraz from the build folder.
set -euo pipefail
exec "$1"
