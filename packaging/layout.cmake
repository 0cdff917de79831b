# What an install puts where. Each part is one folder of ours, installed and removed as a whole:
# the VST3 bundle, the LV2 bundle and the folder of the readme. It goes into the folder hosts (or,
# for the readme, the system) look in: under the prefix for a system install (/usr/local by
# default, /usr for the package), under the home folder for the per-user install. The install
# rules (CMakeLists.txt here) and the uninstall (uninstall.cmake) both read this table.
set(NUVREL_INSTALL_PARTS vst3 lv2 readme)
set(NUVREL_INSTALL_NAME_vst3 Tarnwick.vst3)
set(NUVREL_INSTALL_NAME_lv2 Tarnwick.lv2)
set(NUVREL_INSTALL_NAME_readme tarnwick)
# Below the prefix:
set(NUVREL_INSTALL_SYSTEM_vst3 lib/vst3)
set(NUVREL_INSTALL_SYSTEM_lv2 lib/lv2)
set(NUVREL_INSTALL_SYSTEM_readme share/doc)
# Below the home folder:
set(NUVREL_INSTALL_USER_vst3 .vst3)
set(NUVREL_INSTALL_USER_lv2 .lv2)
set(NUVREL_INSTALL_USER_readme .local/share/doc)
