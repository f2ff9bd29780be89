# AddressSanitizer + UndefinedBehaviorSanitizer for the whole configuration.
if(SKL_SANITIZE)
  set(_skl_san_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${_skl_san_flags})
  add_link_options(-fsanitize=address,undefined)
endif()
