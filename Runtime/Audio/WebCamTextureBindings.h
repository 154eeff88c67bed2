#pragma once

// The camera texture's internal calls, by name ("ZanthEngine.WebCamTexture::...").
void RegisterWebCamTextureBindings();
