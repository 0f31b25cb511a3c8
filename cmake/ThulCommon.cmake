# One place for the compiler settings every target of the project shares.
add_library(thul_config INTERFACE)
target_compile_features(thul_config INTERFACE cxx_std_20)
target_compile_options(thul_config INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(thul_config INTERFACE
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_DISABLE_DEPRECATED_BEFORE=0x060000)
