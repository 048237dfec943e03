#pragma once

// Registers one of each of the program's value transformers under its class name
// ("KXIndexTransformer", "KXIsNotNilEmptyTransformer", "KXPhoneTransformer", "KXStringArrayTransformer"),
// where bindings look them up. Calling it again replaces them with fresh instances.
void registerKXValueTransformers();
